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
#include "tool_shell.h"
#include "undo.h"

#include <cstring>

namespace {

// The palette: the pieces down the status column, PALETTE_STEP pixels
// apart, the first at PALETTE_TOP.
constexpr int PALETTE_X = STATUS_CELL_X;
constexpr int PALETTE_TOP = 4;
constexpr int PALETTE_STEP = 10;
constexpr int PALETTE_LAST_Y = PALETTE_TOP + PALETTE_STEP * (PIECE_COUNT - 1);
// Where the cursor comes back onto the grid from the palette.
constexpr int GRID_RETURN_X = 180, GRID_RETURN_Y = 99;

// The piece in hand: its code and its pattern, empty at the start.
struct layout_tool_state {
    int code = CELL_EMPTY;
    uint8_t bitmap[8] = {0};
};

void grid_step(int dx, int dy) { cursor_step(dx, dy, 8, 4, 320, 3, 195); }
void palette_step(int dy) { cursor_step(0, dy, PALETTE_STEP, PALETTE_TOP, 320, PALETTE_TOP, 195); }

void draw_palette() {
    for (int i = 0; i < PIECE_COUNT; ++i) {
        draw_pattern(box_pattern, 2, PALETTE_X, PALETTE_STEP * i + PALETTE_TOP, 0, 0);
        cursor_x = PALETTE_X;
        cursor_y = static_cast<int16_t>(PALETTE_STEP * i + PALETTE_TOP);
        stamp_at_cursor(piece_patterns[i], 0, 3);
    }
}

void enter_palette() {
    draw_cursor();
    cursor_x = PALETTE_X;
    cursor_y = static_cast<int16_t>((cursor_y / PALETTE_STEP) * PALETTE_STEP + PALETTE_TOP);
    if (cursor_y > PALETTE_LAST_Y) cursor_y = PALETTE_LAST_Y;
    draw_cursor();
}

void back_to_grid() {
    draw_cursor();
    cursor_x = GRID_RETURN_X;
    cursor_y = GRID_RETURN_Y;
    draw_cursor();
}

// With the mouse: the cursor to the cell, or the palette entry, under the pointer.
void cursor_to_pointer() {
    mouse_pos(&cursor_x, &cursor_y);
    cursor_x = static_cast<int16_t>((cursor_x / 8) * 8 + 4);
    if (cursor_x < STATUS_COLUMN_X)
        cursor_y = static_cast<int16_t>((cursor_y / 8) * 8 + 3);
    else
        cursor_y = static_cast<int16_t>((cursor_y / PALETTE_STEP) * PALETTE_STEP + PALETTE_TOP);
}

// Space: in the palette the piece there comes into hand; on the grid the
// piece in hand is laid in the cursor's cell, one step of the history.
void space_command(layout_tool_state& s) {
    if (using_mouse()) cursor_to_pointer();
    if (cursor_x >= STATUS_COLUMN_X) {
        const int i = (cursor_y - PALETTE_TOP) / PALETTE_STEP;
        if (i < PIECE_COUNT) {
            s.code = i;
            std::memcpy(s.bitmap, piece_patterns[i], sizeof s.bitmap);
        }
        return;
    }
    pointer_hide();
    undo_begin(PICTURE_PANEL);
    stamp_at_cursor(s.bitmap, 1, 1);
    grid_cell((cursor_x - 4) / 8, (cursor_y - 3) / 8) = static_cast<uint8_t>(s.code);
    layout_edited();
    undo_end();
    pointer_show();
}

// Up and Down move in the palette as on the grid; Right, PgUp and PgDn in
// the palette move up and down in it, and Right at the grid's last column
// enters it; Left, Home and End go back to the grid.
void move_command(int key, bool in_palette) {
    switch (key) {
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
    default:   // KEY_RIGHT, KEY_PGUP, KEY_PGDN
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
    }
}

// Carries out one command; true when the tool is to be left.
bool act(layout_tool_state& s, int key) {
    switch (key) {
    case KEY_SPACE: space_command(s); return false;
    case KEY_ESC: return true;
    case KEY_UP:
    case KEY_DOWN:
    case KEY_LEFT:
    case KEY_HOME:
    case KEY_END:
    case KEY_RIGHT:
    case KEY_PGUP:
    case KEY_PGDN: move_command(key, cursor_x >= STATUS_COLUMN_X); return false;
    default:
        if (is_undo_key(key)) undo_command_under_pointer(key, PICTURE_PANEL);
        return false;
    }
}

}  // namespace

void layout_tool() {
    layout_tool_state s;
    enter_picture(draw_palette);
    while (!act(s, tool_key())) {
    }
    leave_picture(FLUSH_BUTTONS);
}
