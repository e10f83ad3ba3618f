// The way onto the layout picture and off it that the drawing tools share.
#include "tool_shell.h"

#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"

// Brackets a drawing tool's stay on the picture, from restoring it out of screen_image to saving
// it back, and handles the colour column.
void enter_picture(void (*draw_panel)()) {
    setmode(display_mode);
    restore_display(layout.screen_image);
    if (draw_panel) draw_panel();
    pointer_start();
}

void leave_picture(unsigned steps, int mode) {
    // Pointer and panel go before save_display, or they could be kept as part of the picture;
    // saving precedes the mode change, which replaces the screen.
    if (!(steps & POINTER_GONE)) pointer_off();
    if (!(steps & KEEP_STATUS_COLUMN)) clear_status_column();
    save_display(layout.screen_image);
    setmode(mode);
    if (steps & FLUSH_BUTTONS) flush_mouse_buttons();
}

void draw_colour_swatches() {
    for (int i = 0; i < colour_count(); ++i) draw_pattern(solid_pattern, i, STATUS_CELL_X, 8 * i + 4, XOR_MODE, 1);
}

bool swatch_at_cursor(int* colour) {
    if (cursor_x < STATUS_COLUMN_X) return false;
    const int i = cursor_y / 8;
    if (i >= 0 && i < colour_count())
        *colour = i;
    else
        putcnb(BELL);
    return true;
}
