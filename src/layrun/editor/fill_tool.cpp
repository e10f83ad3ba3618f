// Create > Color Fill: fills the run of one colour around the cursor on
// each row through the cursor's column. It is a walk along that column, not
// a flood fill: parts of a region that no such run reaches stay as they are.
#include "paint.h"

#include "editor.h"
#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "tool_shell.h"
#include "undo.h"

namespace {

// Fills row y in the run of `target` through column x; false when (x, y)
// does not have the target colour.
bool fill_row(int x, int y, int target, int colour) {
    if (read_point(x, y) != target) return false;
    for (int i = x; i <= PICTURE_X_MAX && read_point(i, y) == target; ++i) point(i, y, colour, 0);
    for (int i = x - 1; i >= 0 && read_point(i, y) == target; --i) point(i, y, colour, 0);
    return true;
}

}  // namespace

void fill_at(int x, int y, int colour) {
    layout_edited();
    const int target = read_point(x, y);
    for (int row = y; row >= 0 && fill_row(x, row, target, colour); --row) {
    }
    for (int row = y + 1; row <= 199 && fill_row(x, row, target, colour); ++row) {
    }
}

void fill_tool() {
    int colour = 1;
    enter_picture(draw_colour_swatches);
    for (bool done = false; !done;) {
        if (!kbhit() && !(using_mouse() && mouse_button_event())) continue;
        const int key = tool_key();
        int dx = 0, dy = 0;
        if (direction_of_key(key, &dx, &dy)) {
            cursor_step(dx, dy, 1, 0, 320, 0, 199);
        } else if (direction_of_digit(key, &dx, &dy)) {
            cursor_step(dx, dy, 8, 0, 320, 0, 199);
        } else if (key == KEY_SPACE) {
            if (using_mouse()) mouse_pos(&cursor_x, &cursor_y);
            if (!swatch_at_cursor(&colour)) {
                pointer_hide();
                undo_begin(PICTURE_PANEL);
                fill_at(cursor_x, cursor_y, colour);
                undo_end();
                pointer_show();
            }
        } else if (is_undo_key(key)) {
            undo_command_under_pointer(key, PICTURE_PANEL);
        } else if (key == KEY_ESC) {
            leave_picture();
            done = true;
        }
    }
}
