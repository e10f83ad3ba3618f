// Create > Layout: stamps track pieces from the palette in the status column
// onto the cells of the grid, drawing the piece and storing its code.
#include "editor.h"
#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/track_pieces.h"
#include "undo.h"

#include <cstring>

namespace {

constexpr int PALETTE_X = STATUS_CELL_X;
constexpr int PALETTE_LAST_Y = 164;   // entry 16

void grid_step(int dx, int dy) { cursor_step(dx, dy, 8, 4, 320, 3, 195); }
void palette_step(int dy) { cursor_step(0, dy, 10, 4, 320, 4, 195); }

void draw_palette() {
    for (int i = 0; i < PIECE_COUNT; ++i) {
        draw_pattern(box_pattern, 2, PALETTE_X, 10 * i + 4, 0, 0);
        cursor_x = PALETTE_X;
        cursor_y = static_cast<int16_t>(10 * i + 4);
        stamp_at_cursor(piece_patterns[i], 0, 3);
    }
}

void enter_palette() {
    draw_cursor();
    cursor_x = PALETTE_X;
    cursor_y = static_cast<int16_t>((cursor_y / 10) * 10 + 4);
    if (cursor_y > PALETTE_LAST_Y) cursor_y = PALETTE_LAST_Y;
    draw_cursor();
}

void back_to_grid() {
    draw_cursor();
    cursor_x = 180;
    cursor_y = 99;
    draw_cursor();
}

}  // namespace

void layout_tool() {
    int code = CELL_EMPTY;
    uint8_t bitmap[8] = {0};
    setmode(display_mode);
    restore_display(screen_image);
    draw_palette();
    pointer_start();
    for (bool done = false; !done;) {
        int key = tool_key();
        bool in_palette = cursor_x >= STATUS_COLUMN_X;
        switch (key) {
        case KEY_SPACE:
            if (using_mouse()) {
                mouse_pos(&cursor_x, &cursor_y);
                cursor_x = static_cast<int16_t>((cursor_x / 8) * 8 + 4);
                if (cursor_x < STATUS_COLUMN_X)
                    cursor_y = static_cast<int16_t>((cursor_y / 8) * 8 + 3);
                else
                    cursor_y = static_cast<int16_t>((cursor_y / 10) * 10 + 4);
            }
            if (cursor_x >= STATUS_COLUMN_X) {
                int i = (cursor_y - 4) / 10;
                if (i <= 16) {
                    code = i;
                    std::memcpy(bitmap, piece_patterns[i], sizeof bitmap);
                }
            } else {
                pointer_hide();
                undo_begin(PICTURE_PANEL);
                stamp_at_cursor(bitmap, 1, 1);
                grid_cell((cursor_x - 4) / 8, (cursor_y - 3) / 8) = static_cast<uint8_t>(code);
                layout_edited();
                undo_end();
                pointer_show();
            }
            break;
        case KEY_ESC:
            pointer_off();
            clear_status_column();
            save_display(screen_image);
            setmode(MODE_TEXT);
            done = true;
            flush_mouse_buttons();
            break;
        case KEY_UP:
            if (in_palette)
                palette_step(-1);
            else
                grid_step(0, -1);
            break;
        case KEY_DOWN:
            if (!in_palette)
                grid_step(0, 1);
            else if (cursor_y < PALETTE_LAST_Y)
                palette_step(1);
            break;
        case KEY_LEFT:
        case KEY_HOME:
        case KEY_END:
            if (in_palette)
                back_to_grid();
            else
                grid_step(-1, key == KEY_HOME ? -1 : key == KEY_END ? 1 : 0);
            break;
        case KEY_RIGHT:
        case KEY_PGUP:
        case KEY_PGDN:
            if (in_palette) {
                if (key == KEY_PGUP)
                    palette_step(-1);
                else if (key == KEY_PGDN && cursor_y < PALETTE_LAST_Y)
                    palette_step(1);
            } else if (cursor_x == LAST_CELL_X) {
                enter_palette();
            } else {
                grid_step(1, key == KEY_PGUP ? -1 : key == KEY_PGDN ? 1 : 0);
            }
            break;
        default:
            if (is_undo_key(key)) {
                undo_command_under_pointer(key, PICTURE_PANEL);
            }
            break;
        }
    }
}
