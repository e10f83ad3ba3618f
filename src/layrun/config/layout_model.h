#pragma once
// The layout: its picture, and its model, a grid of 40 x 25 cells, one code
// each, with the tables that tie the switch letters a..z to their switch
// cells and label cells; all in one home, `layout`.
#include "paths.h"

#include <cstdint>

constexpr int GRID_COLS = 40;
constexpr int GRID_ROWS = 25;
constexpr int GRID_CELLS = GRID_COLS * GRID_ROWS;
constexpr int SWITCH_LETTERS = 26;
constexpr uint8_t LETTER_UNUSED = 0xFF;

enum : uint8_t {
    CELL_EMPTY = 0,
    CELL_STRAIGHT_H = 1,
    CELL_STRAIGHT_V = 2,
    CELL_CROSSING = 3,
    CELL_CURVE_WS = 4,
    CELL_CURVE_ES = 5,
    CELL_CURVE_NW = 6,
    CELL_CURVE_NE = 7,
    CELL_SWITCH_H_WS = 8,
    CELL_SWITCH_H_ES = 9,
    CELL_SWITCH_H_NW = 10,
    CELL_SWITCH_H_NE = 11,
    CELL_SWITCH_V_WS = 12,
    CELL_SWITCH_V_ES = 13,
    CELL_SWITCH_V_NW = 14,
    CELL_SWITCH_V_NE = 15,
    CELL_REVERSE = 16,
    CELL_STATION = 17,
    CELL_STATION_BUSY = 18,
};

constexpr int SCREEN_IMAGE_BYTES = 32768;

// The layout the user works on: what File > Save writes and Load replaces,
// what Create > Erase clears, and what the editor's history takes back and
// does again (undo.h), which keeps it as one flat image of this struct. It
// holds bytes only, so that it has no padding and its size is that of its
// parts. The four EGA plane buffers (screen.h) are not part of it: they are
// made from screen_image (build_planes) and follow it.
struct layout_state {
    // The layout picture: in EGA mode the 4-bit-per-pixel copy of the screen
    // kept by every pixel write, in CGA mode the copy of video memory made
    // by save_display.
    uint8_t screen_image[SCREEN_IMAGE_BYTES];
    // Cell codes, column by column: cell (col, row) is at col * 25 + row.
    uint8_t track_grid[GRID_CELLS];
    // Entry k belongs to the letter 'a' + k: (col, row), or 0xFF 0xFF when unused.
    uint8_t switch_pos[SWITCH_LETTERS][2];
    uint8_t label_pos[SWITCH_LETTERS][2];
    // The file name it was last saved or loaded under; empty when none.
    file_name_text layout_name;
};
static_assert(sizeof(layout_state) == SCREEN_IMAGE_BYTES + GRID_CELLS + 4 * SWITCH_LETTERS + FILE_NAME_BYTES,
              "the layout is its parts, with nothing between them");

extern layout_state layout;

inline uint8_t& grid_cell(int col, int row) { return layout.track_grid[col * GRID_ROWS + row]; }
inline bool is_switch_code(int code) { return code >= CELL_SWITCH_H_WS && code <= CELL_SWITCH_V_NE; }
inline bool letter_in_use(int k) { return layout.switch_pos[k][0] != LETTER_UNUSED; }

// Whether the layout, the model and its picture, holds work that is in no
// file: a tool marks it changed as it draws, a save or a load that succeeds
// and an erase mark it kept, and when an action ends and at each undo and
// redo the editor's history settles it by what the layout holds: changed
// exactly when it differs from the layout last kept (undo.h). The platform
// is told of every change, so that a host the user can close from outside
// asks before the work goes.
void layout_edited();
void layout_kept();
bool layout_changed();

// A load replaces the layout as a whole, so that what was done to the one
// before can no longer be taken back: the editor's undo history compares
// this count with the one it was begun under.
void layout_replaced();
unsigned layout_replacements();
