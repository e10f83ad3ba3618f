// The Library menu: a picture library shown as a 4 x 4 gallery, the chosen
// picture stamped onto the layout at the cursor as often as wanted, Tab back
// to the gallery for another. Stamped pictures become part of the layout
// picture only; the gallery never enters it.
#include "library.h"

#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/durations.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/paths.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "piclib/piclib.h"
#include "platform/dos_file.h"
#include "platform/platform.h"
#include "tool_shell.h"
#include "undo.h"

#include <cstring>

uint8_t picture_set[PICTURE_SLOTS][PICTURE_PIXELS];

namespace {

constexpr int GALLERY_LEFT = 94, GALLERY_TOP = 34, GALLERY_RIGHT = 226, GALLERY_BOTTOM = 166;
constexpr int GALLERY_CELL = 33;
constexpr int START_X = 168, START_Y = 73;   // the cell of slot 6

// The file of each Library entry: the CGA or EGA form of a category, the
// locomotives always in CGA form.
const char* library_file(int entry) {
    if (entry >= LIBRARY_CATEGORIES) return loco_libraries[entry - LIBRARY_CATEGORIES];
    return is_ega() ? library_categories[entry].ega_file : library_categories[entry].cga_file;
}

struct library_state {
    bool placing = false;
    int selected = 0;
    bool pointer_hidden = false;   // with the mouse: the tool has hidden the driver's pointer
};

void hide_mouse(library_state& s) {
    if (s.pointer_hidden) return;
    mouse_hide();
    s.pointer_hidden = true;
}

void show_mouse(library_state& s) {
    if (!s.pointer_hidden) return;
    mouse_show();
    s.pointer_hidden = false;
}

// Removes the pointer: hides the mouse's, or draws the keyboard cursor once more.
void pointer_away(library_state& s) {
    if (using_mouse())
        hide_mouse(s);
    else
        draw_cursor();
}

void vertical(int x) { line_direct(x, GALLERY_TOP, x, GALLERY_BOTTOM, 1, 0xFFFF, 0, 1); }
void horizontal(int y) { line_direct(GALLERY_LEFT, y, GALLERY_RIGHT, y, 1, 0xFFFF, 0, 1); }

// The frame and the grid in colour 1, then the sixteen pictures, all past
// the EGA picture copy so that nothing of the gallery enters the layout.
void draw_gallery() {
    const int frame_x[] = {GALLERY_LEFT, GALLERY_RIGHT}, frame_y[] = {GALLERY_TOP, GALLERY_BOTTOM};
    const int inner_x[] = {127, 160, 193}, inner_y[] = {67, 100, 133};
    for (int x : frame_x) vertical(x);
    for (int y : frame_y) horizontal(y);
    for (int x : inner_x) vertical(x);
    for (int y : inner_y) horizontal(y);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            draw_picture(4 * row + col, 110 + GALLERY_CELL * col, 50 + GALLERY_CELL * row, 0, 0, 1);
}

void show_gallery(library_state& s) {
    draw_gallery();
    cursor_x = START_X;
    cursor_y = START_Y;
    if (using_mouse()) {
        s.pointer_hidden = true;   // the pointer is hidden while the gallery is drawn
        show_mouse(s);
    } else {
        draw_cursor();
    }
    s.placing = false;
}

// To placement: the layout picture back on the screen with the cursor. The
// gallery's cursor goes first: in EGA it is drawn into the picture copy too,
// which the screen's restore from the plane buffers would leave holding it.
void to_layout(library_state& s) {
    pointer_away(s);
    restore_display(layout.screen_image);
    if (!using_mouse()) draw_cursor();
    s.placing = true;
}

void choose(library_state& s) {
    if (using_mouse()) mouse_pos(&cursor_x, &cursor_y);
    if (cursor_x < GALLERY_LEFT || cursor_x >= GALLERY_RIGHT || cursor_y < GALLERY_TOP || cursor_y >= 222) {
        putcnb(BELL);
        return;
    }
    int slot = 4 * ((cursor_y - GALLERY_TOP) / 32) + (cursor_x - GALLERY_LEFT) / 32;
    s.selected = slot > 15 ? 15 : slot;
    to_layout(s);
    // The click that chose must not stamp: its events are read until the
    // button is let go (time passes meanwhile, a poll at a time).
    if (using_mouse())
        while (mouse_button_event()) kbhit();
}

void stamp(library_state& s) {
    if (using_mouse()) {
        mouse_pos(&cursor_x, &cursor_y);
        hide_mouse(s);
    } else {
        draw_cursor();
    }
    undo_begin(PICTURE_SHOWN);
    draw_picture(s.selected, cursor_x, cursor_y, 0, 0, 0);
    layout_edited();
    undo_end();
    if (!using_mouse()) draw_cursor();
}

// Undo and redo: in the placement on the picture shown, in the gallery on
// the picture kept meanwhile. The keyboard cursor is drawn into the screen
// (and in EGA into the picture copy), so it is taken away meanwhile; the
// mouse's pointer is not, and stays as it is.
void history_command(const library_state& s, int key) {
    if (!using_mouse()) draw_cursor();
    undo_command(key, s.placing ? PICTURE_SHOWN : PICTURE_STORED);
    if (!using_mouse()) draw_cursor();
}

void back_to_gallery(library_state& s) {
    pointer_away(s);
    leave_picture(POINTER_GONE | KEEP_STATUS_COLUMN, display_mode);
    show_gallery(s);
}

// The picture at the cursor, shown for a moment and removed again.
void flash(const library_state& s) {
    draw_picture(s.selected, cursor_x, cursor_y, XOR_MODE, 1, 0);
    present_for_ms(preview_flash_ms);
    draw_picture(s.selected, cursor_x, cursor_y, XOR_MODE, 1, 0);
}

// Carries out one command; true when the tool is to be left.
bool act(library_state& s, int key) {
    int dx = 0, dy = 0;
    if (direction_of_key(key, &dx, &dy)) {
        if (s.placing)
            cursor_step(dx, dy, 1, 0, 320, 0, 199);
        else
            cursor_step(dx, dy, GALLERY_CELL, 102, 201, 40, 139);
        return false;
    }
    if (direction_of_digit(key, &dx, &dy)) {
        if (s.placing)
            cursor_step(dx, dy, 8, 0, 320, 0, 199);
        else
            putcnb(BELL);
        return false;
    }
    switch (key) {
    case KEY_SPACE:
        if (s.placing)
            stamp(s);
        else
            choose(s);
        return false;
    case KEY_TAB:
        if (s.placing)
            back_to_gallery(s);
        else
            putcnb(BELL);
        return false;
    case KEY_ESC:
        if (!s.placing) {
            to_layout(s);
            return false;
        }
        pointer_away(s);
        leave_picture(POINTER_GONE | KEEP_STATUS_COLUMN);
        return true;
    case KEY_UNDO:
    case KEY_REDO: history_command(s, key); return false;
    default: return false;
    }
}

}  // namespace

int read_picture(int slot, int file) {
    uint8_t pixels[PICTURE_PIXELS];
    int size_code = 0;
    if (read_record(file, &size_code, pixels) != RECORD_READ) return 0;
    uint8_t* to = picture_set[slot];
    if (size_code == SIZE_CODE_32) {
        std::memcpy(to, pixels, PICTURE_PIXELS);
        return 1;
    }
    // A 16 x 16 picture sits in the middle of its 32 x 32 slot.
    std::memset(to, 0, PICTURE_PIXELS);
    for (int x = 0; x < 16; ++x) std::memcpy(to + (x + 8) * 32 + 8, pixels + x * 16, 16);
    return 1;
}

void draw_picture(int slot, int x, int y, int orxor, int hide_cursor, int direct) {
    const bool keyboard_cursor = hide_cursor && !using_mouse();
    if (keyboard_cursor) draw_cursor();
    const uint8_t* p = picture_set[slot];
    for (int k = 0; k < PICTURE_PIXELS; ++k) {
        const int colour = p[k];
        const int px = x - 15 + k / 32, py = y - 15 + k % 32;
        if (colour == 0 || px < 0 || px > PICTURE_X_MAX || py < 0 || py > 199) continue;
        if (direct)
            point_direct(px, py, colour, orxor);
        else
            point(px, py, colour, orxor);
    }
    if (keyboard_cursor) draw_cursor();
}

void library_tool(int entry) {
    setmode(display_mode);
    std::memset(picture_set, 0, sizeof picture_set);
    // A data path too long for the file's name is a library that is not there.
    char path[FILE_PATH_BYTES];
    const int file = data_file_path(path, data_path, library_file(entry)) ? dos_open(path, "rb") : -1;
    if (file < 0) {
        setmode(display_mode);
        setmode(MODE_TEXT);
        makebox(11, 0, 78, 1, 0);
        xy_putstr(12, 1, "  Picture files not found!", ATTR_NORMAL);
        egetcnb();
        clear_screen();
        return;
    }
    for (int slot = 0; slot < PICTURE_SLOTS && read_picture(slot, file); ++slot) {
    }
    dos_close(file);

    library_state s;
    show_gallery(s);
    for (bool done = false; !done;) {
        const bool button = using_mouse() && mouse_button_event();
        if (!kbhit() && !button) {
            if (using_mouse()) mouse_pos(&cursor_x, &cursor_y);
            if (s.placing) flash(s);
            continue;
        }
        done = act(s, tool_key());
    }
}

void library_trees() { library_tool(0); }
void library_residence() { library_tool(1); }
void library_industry() { library_tool(2); }
void library_tall_buildings() { library_tool(3); }
void library_roads() { library_tool(4); }
void library_misc() { library_tool(5); }
void library_vehicles() { library_tool(6); }
void library_stores() { library_tool(7); }
void library_loco1() { library_tool(8); }
void library_loco2() { library_tool(9); }
void library_loco3() { library_tool(10); }
