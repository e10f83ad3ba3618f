// Putting the trains on the layout: the cell and direction chosen by the
// operator, and the walk that sets the trailing cars behind the lead car.
#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/paths.h"
#include "layrun/config/settings.h"
#include "layrun/editor/tool_shell.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/text.h"
#include "run_state.h"
#include "tables.h"
#include "train_set.h"

namespace {

constexpr int CAR_SPACING = 3;   // pixels from one car to the next along the channel

// Walks the single car in slot 0 `pixels` steps along the channel; false
// when a step is blocked.
bool walk_back(train_record& train, int pixels) {
    for (int i = 0; i < pixels; ++i)
        if (step_train(train, 1, 0) != 0) return false;
    return true;
}

// The cell under the cursor can hold a train: track, but not a reversing
// block or a station.
bool track_cell(int col, int row) {
    if (col < 0 || col >= GRID_COLS || row < 0 || row >= GRID_ROWS) return false;
    int code = grid_cell(col, row);
    return code != CELL_EMPTY && code < CELL_REVERSE;
}

}  // namespace

int place_train(int col, int row, int car_count, train_record& train) {
    int code = CELL_EMPTY;
    if (col >= 0 && col < GRID_COLS && row >= 0 && row < GRID_ROWS) code = grid_cell(col, row);
    int result = -1;
    if (code < PLACE_CODES && place_offsets[code].usable) {
        const int16_t lead_x = static_cast<int16_t>(cursor_x + place_offsets[code].dx);
        const int16_t lead_y = static_cast<int16_t>(cursor_y + place_offsets[code].dy);
        const int8_t d0 = train.car_dir[0];
        int16_t* lead = train.car_pos[0];
        lead[0] = lead_x;
        lead[1] = lead_y;
        if (using_mouse()) mouse_hide();
        result = 0;
        // The trailing cars, the last first: each is walked backwards from the
        // lead position, so that it follows the bends of the channel.
        for (int k = car_count - 1; k >= 1; --k) {
            train.car_dir[0] = static_cast<int8_t>(-d0);
            lead[0] = lead_x;
            lead[1] = lead_y;
            toggle_car(lead_x, lead_y);
            if (!walk_back(train, CAR_SPACING * k)) {
                remove_cars(train, MAX_CARS);  // every car of the train already drawn
                result = -1;
                break;
            }
            train.car_pos[k][0] = lead[0];
            train.car_pos[k][1] = lead[1];
            train.car_dir[k] = static_cast<int8_t>(-train.car_dir[0]);
        }
        if (result == 0) {
            train.car_dir[0] = d0;
            lead[0] = lead_x;
            lead[1] = lead_y;
            toggle_car(lead_x, lead_y);
        }
    }
    pointer_show();
    return result;
}

int direction_key() {
    for (;;) {
        int key = egetcnb();
        for (const direction_entry& e : direction_keys)
            if (e.key == key) return e.heading;
        putcnb(BELL);
    }
}

void place_prompt(place_prompt_text& text, int i) {
    const char digit[2] = {static_cast<char>('1' + i), 0};
    join_text(text, {"Place Train # ", digit});
}

int place_trains(int n, train_record* trains) {
    enter_picture();
    for (int i = 0; i < n; ++i) {
        place_prompt_text text;
        place_prompt(text, i);
        column_message(text);
        bool placed = false;
        while (!placed) {
            int key = tool_key();
            int dx = 0, dy = 0;
            if (key == KEY_ESC) {
                pointer_off();
                column_message("");
                setmode(MODE_TEXT);
                return -1;
            }
            if (key == KEY_SPACE) {
                if (using_mouse()) cursor_to_mouse_cell();
                pointer_hide();
                int col = 0, row = 0;
                cursor_cell(&col, &row);
                if (!track_cell(col, row)) {
                    putcnb(BELL);
                    if (!using_mouse()) draw_cursor();
                } else {
                    column_message("Starting Direction ?");
                    int d = direction_key();
                    trains[i].car_dir[0] = static_cast<int8_t>(d);
                    if (d == -1) {
                        column_message(text);
                        if (!using_mouse()) draw_cursor();
                    } else if (place_train(col, row, trains[i].car_count, trains[i]) != 0) {
                        putcnb(BELL);
                        column_message(text);
                    } else {
                        placed = true;
                    }
                }
                if (using_mouse()) mouse_show();
            } else if (!using_mouse() && direction_of_key(key, &dx, &dy)) {
                cursor_step(dx, dy, 8, 4, STATUS_CELL_X, 3, 195);
            }
        }
    }
    pointer_off();
    column_message("");
    return 1;
}
