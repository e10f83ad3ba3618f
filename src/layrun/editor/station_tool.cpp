// Create > Stations: station buildings of 3 x 2 cells in four orientations.
// The station to be placed blinks at the cursor, in turn with the cursor.
#include "editor.h"
#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/durations.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/text.h"
#include "platform/platform.h"
#include "tool_shell.h"
#include "undo.h"

#include <cstring>

namespace {

const uint8_t station_patterns[6][8] = {
    {0xFF, 0x91, 0x91, 0x91, 0x91, 0x91, 0x91, 0x91},
    {0x00, 0x76, 0x76, 0x00, 0x76, 0x06, 0x76, 0x00},  // the freight
    {0xFF, 0x89, 0x89, 0x89, 0x89, 0x89, 0x89, 0x89},
    {0x91, 0x92, 0x94, 0x98, 0x9F, 0xA0, 0xC0, 0xFF},
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF},
    {0x89, 0x49, 0x29, 0x19, 0xF9, 0x05, 0x03, 0xFF},
};

// Pixel offsets of the six cells from the cursor, one row per orientation,
// each a quarter turn anticlockwise from the one before.
const int8_t station_offsets[4][6][2] = {
    {{0, 0}, {8, 0}, {16, 0}, {0, 8}, {8, 8}, {16, 8}},
    {{0, 0}, {0, -8}, {0, -16}, {8, 0}, {8, -8}, {8, -16}},
    {{0, 0}, {-8, 0}, {-16, 0}, {0, -8}, {-8, -8}, {-16, -8}},
    {{0, 0}, {0, 8}, {0, 16}, {-8, 0}, {-8, 8}, {-8, 16}},
};
// The cell that takes CELL_STATION: cell 1, next to the cursor's cell.
const int8_t marked_cell[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};

struct station_state {
    int orientation = 0;
    uint8_t bitmaps[6][8];
    bool preview_shown = false;
    int64_t phase_start_ms = 0;   // when the current blink phase began
    int16_t preview_x = 0, preview_y = 0;   // with the mouse: where the preview was drawn
};

void show_preview_phase(station_state& s) {
    draw_station(s.bitmaps, s.orientation, 2, XOR_MODE);
    if (using_mouse())
        mouse_show();
    else
        draw_cursor();
}

// Makes sure the pointer, not the preview, is on the screen.
void end_preview(station_state& s) {
    if (!s.preview_shown) return;
    if (using_mouse()) {
        cursor_x = s.preview_x;
        cursor_y = s.preview_y;
    }
    show_preview_phase(s);
    s.preview_shown = false;
    s.phase_start_ms = program_time_ms();
}

void toggle_preview(station_state& s) {
    if (using_mouse()) {
        if (!s.preview_shown) {
            cursor_to_mouse_cell();
            s.preview_x = cursor_x;
            s.preview_y = cursor_y;
        } else {
            cursor_x = s.preview_x;
            cursor_y = s.preview_y;
        }
    }
    show_preview_phase(s);
    s.phase_start_ms = program_time_ms();
    s.preview_shown = !s.preview_shown;
}

int read_station_key() {
    if (kbhit()) {
        int key = egetcnb();
        if (using_mouse() && (key == KEY_HOME || key == KEY_UP || key == KEY_PGUP || key == KEY_LEFT ||
                                     key == KEY_RIGHT || key == KEY_END || key == KEY_DOWN || key == KEY_PGDN))
            return KEY_NONE;
        return key;
    }
    return mouse_click_key();
}

// Returns true when the tool is to be left.
bool act_on_key(station_state& s, int key) {
    int dx = 0, dy = 0;
    if (key == KEY_ESC) return true;
    if (key == KEY_SPACE) {
        if (using_mouse()) cursor_to_mouse_cell();
        undo_begin_under_pointer(PICTURE_SHOWN);
        draw_station(s.bitmaps, s.orientation, 3, 0);
        if (using_mouse())
            mouse_show();
        else
            draw_cursor();
        undo_end_under_pointer();
    } else if (is_undo_key(key)) {
        undo_command_under_pointer(key, PICTURE_SHOWN);
    } else if (key == 'R' || key == 'r') {
        s.orientation = (s.orientation + 1) % 4;
        for (auto& b : s.bitmaps) rotate_pattern(b);
    } else if (direction_of_key(key, &dx, &dy)) {
        cursor_step(dx, dy, 8, 4, STATUS_CELL_X, 3, 195);
    }
    return false;
}

}  // namespace

void draw_station(const uint8_t bitmaps[6][8], int orientation, int colour, int mode) {
    if (using_mouse()) mouse_hide();
    int zero_on = mode == XOR_MODE ? 0 : 1;
    bool cell2_drawn = false;
    for (int i = 0; i < 6; ++i) {
        int x = cursor_x + station_offsets[orientation][i][0];
        int y = cursor_y + station_offsets[orientation][i][1];
        if (x > 0 && x < 320 && y > 0 && y < 199) {
            draw_pattern(bitmaps[i], colour, x, y, mode, zero_on);
            if (i == 2) cell2_drawn = true;
        }
    }
    if (cell2_drawn && mode == 0)
        grid_cell(cursor_x / 8 + marked_cell[orientation][0], cursor_y / 8 + marked_cell[orientation][1]) =
            CELL_STATION;
    if (mode == 0) layout_edited();   // placed, not the preview
}

void station_tool() {
    station_state s;
    std::memcpy(s.bitmaps, station_patterns, sizeof s.bitmaps);
    enter_picture();
    s.phase_start_ms = program_time_ms();
    for (bool done = false; !done;) {
        poll_deadline_ms(s.phase_start_ms + station_blink_ms);
        if (kbhit() || (using_mouse() && mouse_right_event())) {
            end_preview(s);
            done = act_on_key(s, read_station_key());
        }
        if (!done && program_time_ms() - s.phase_start_ms >= station_blink_ms) toggle_preview(s);
    }
    leave_picture(KEEP_STATUS_COLUMN);
}
