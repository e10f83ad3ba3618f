// The operator's keys during a run: switches, stopping and starting trains,
// and the train keys that reverse a train, change its speed class or move
// freight, each followed by the digit of the train it is for.
#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/durations.h"
#include "layrun/config/layout_model.h"
#include "layrun/screen/screen.h"
#include "run_state.h"
#include "tables.h"

namespace {

constexpr unsigned SWITCH_CLICK_DIVISOR = 54272;  // about 22.0 Hz
constexpr int ALL_TRAINS = -2;                    // the digit "/" after "/"
constexpr int NAMES_NONE = -1;

// "1" names the first train's slot, and so on.
bool is_train_digit(int key) { return key >= '1' && key < '1' + MAX_TRAINS; }

// Reads the digit that follows a train key. Typed in record and manual
// mode (the simulation waits for it; a recording stores it as typed); in
// the replay modes it is the digit of the last replayed train key.
void take_train_digit() {
    if (run.mode != RUN_RECORD && run.mode != RUN_MANUAL) return;
    run.train_digit = egetcnb();
    if (run.mode == RUN_RECORD && run.recording && run.event_index < SEQUENCE_EVENT_WORDS)
        run.event_list[run.event_index++] = static_cast<uint16_t>(run.train_digit);
}

// The train that the current train digit names: a train index, ALL_TRAINS
// for "/" (reversal only) or NAMES_NONE. The whole key code counts, so an
// extended key (256 and above) names no train even when its low byte is a
// digit or "/". A replay takes the whole recorded word too, so a recording
// and its replay read every key alike.
int named_train(bool all_allowed) {
    if (run.train_digit == '/') return all_allowed ? ALL_TRAINS : NAMES_NONE;
    if (!is_train_digit(run.train_digit)) return NAMES_NONE;
    int slot = run.train_digit - '1';
    if (slot >= run.trains_running) return NAMES_NONE;
    return run.slot_train[slot] == NO_TRAIN ? NAMES_NONE : run.slot_train[slot];
}

void swap_words(int16_t* a, int16_t* b) {
    int16_t t = *a;
    *a = *b;
    *b = t;
}

// The operator's reversal: every car turns round, and the cars change
// places end for end, each taking its heading with it. Nothing is redrawn.
void reverse_train(int t) {
    train_record& train = run.trains[t];
    int count = train.car_count;
    for (int c = 0; c < count; ++c) train.car_dir[c] = static_cast<int8_t>(-train.car_dir[c]);
    for (int a = 0, b = count - 1; a < b; ++a, --b) {
        swap_words(&train.car_pos[a][0], &train.car_pos[b][0]);
        swap_words(&train.car_pos[a][1], &train.car_pos[b][1]);
        int8_t d = train.car_dir[a];
        train.car_dir[a] = train.car_dir[b];
        train.car_dir[b] = d;
    }
}

void reverse_key() {
    int t = named_train(true);
    if (t == ALL_TRAINS) {
        for (int k = 0; k < run.trains_running; ++k) reverse_train(k);
    } else if (t != NAMES_NONE) {
        reverse_train(t);
    }
}

void speed_key(int change) {
    int t = named_train(false);
    if (t == NAMES_NONE) return;
    int cls = run.trains[t].speed_class + change;
    if (cls >= 1 && cls <= SPEED_CLASSES) run.trains[t].speed_class = static_cast<uint8_t>(cls);
}

// Freight at a station cell next to the lead car of the named train: the
// last cell holding `wanted` among the nine around the car's cell, in
// column-then-row order.
void freight_key(bool pick_up) {
    int t = named_train(false);
    if (t == NAMES_NONE) return;
    train_record& train = run.trains[t];
    if (pick_up == (train.loaded != 0)) return;
    const int wanted = pick_up ? CELL_STATION : CELL_STATION_BUSY;
    const int c = (train.car_pos[0][0] - 4) / 8;
    const int r = (train.car_pos[0][1] - 3) / 8;
    int found_col = -1, found_row = -1;
    for (int col = c - 1; col <= c + 1; ++col) {
        for (int row = r - 1; row <= r + 1; ++row) {
            if (col < 0 || col >= GRID_COLS || row < 0 || row >= GRID_ROWS) continue;
            if (grid_cell(col, row) == wanted) {
                found_col = col;
                found_row = row;
            }
        }
    }
    if (found_col < 0) return;
    const int x = 8 * found_col + 4, y = 8 * found_row + 3;
    if (pick_up) {
        draw_pattern(blank_pattern, 0, x, y, 0, -1);
        train.loaded = -1;
        grid_cell(found_col, found_row) = CELL_STATION_BUSY;
    } else {
        draw_pattern(crates_pattern, 3, x, y, 0, -1);
        train.loaded = 0;
        grid_cell(found_col, found_row) = CELL_STATION;
    }
}

// Throws the switch of a letter: its points are toggled in the picture,
// which is what the trains follow; the grid keeps its code.
void throw_switch(int letter) {
    int k = (letter | 0x20) - 'a';
    int col = layout.switch_pos[k][0], row = layout.switch_pos[k][1];
    if (col == LETTER_UNUSED || col >= GRID_COLS || row >= GRID_ROWS) return;
    int code = grid_cell(col, row);
    if (!is_switch_code(code)) return;
    draw_pattern(points_patterns[code - CELL_SWITCH_H_WS], 1, 8 * col + 4, 8 * row + 3, XOR_MODE, 0);
    speaker_tone(SWITCH_CLICK_DIVISOR, switch_click_ms);
}

void toggle_halted(int t) { run.trains[t].halted = static_cast<int16_t>(run.trains[t].halted ? 0 : -1); }

}  // namespace

bool is_train_key(int key) {
    return key == '/' || key == '+' || key == '-' || key == KEY_LEFT || key == KEY_RIGHT;
}

void run_key(int key, int replayed) {
    if (is_train_key(key)) take_train_digit();
    if (is_train_digit(key)) {
        if (run.slot_train[key - '1'] != NO_TRAIN) toggle_halted(run.slot_train[key - '1']);
        return;
    }
    switch (key) {
    case KEY_ESC:
        run.quit = true;
        if (run.mode == RUN_REPLAY_FOREVER && !replayed) run.forever = false;
        return;
    case '0':
        for (int t = 0; t < MAX_TRAINS; ++t) toggle_halted(t);
        return;
    case '/': reverse_key(); return;
    case KEY_LEFT: speed_key(-1); return;
    case KEY_RIGHT: speed_key(1); return;
    case '+': freight_key(true); return;
    case '-': freight_key(false); return;
    default: break;
    }
    if ((key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z')) throw_switch(key);
}
