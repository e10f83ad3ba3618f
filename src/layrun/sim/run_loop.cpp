// The run: set-up, then passes of ticks in which the trains advance, the
// operator's keys are carried out (or replayed, or recorded), the clock
// counts simulated time and crashed trains leave the run. When the run ends
// the layout picture and the track grid are put back as they were.
#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/durations.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/fonts.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/text.h"
#include "platform/platform.h"
#include "run_state.h"

#include <algorithm>
#include <cstring>

run_state run;
void (*tick_hook)() = nullptr;

namespace {

constexpr int CANCELLED = 255;
constexpr int CLOCK_END = 1000;
constexpr int TRAIN_COUNT_Y = 83;
constexpr int CLOCK_Y[3] = {123, 131, 139};   // hundreds, tens, units
// The largest delay an event word holds. A recording bridges a longer quiet
// spell with a filler event of key code 0, which run_key ignores, so that
// every delay fits its word and the replay fires each key at its tick.
constexpr int MAX_EVENT_DELAY = 0xFFFF;
constexpr int FILLER_KEY = 0;

// The picture and the grid as they were when the run began, which the run
// only reads back at its end.
uint8_t screen_backup[SCREEN_IMAGE_BYTES];
uint8_t saved_grid[GRID_CELLS];

// The countdown of a train of speed class `cls` after a move.
int16_t countdown_of(int cls) { return static_cast<int16_t>(SPEED_CLASSES - cls); }

void draw_digit(int digit, int y) { draw_pattern(big_font + ('0' + digit - 32) * 8, 1, STATUS_CELL_X, y, 0, -1); }

// Puts the picture and the grid of the start back, rebuilding the EGA
// planes (with a note on the text screen while that takes).
void restore_start_state(int box_row, int box_col, int box_len, int text_col, const char* text) {
    setmode(MODE_TEXT);
    std::memcpy(layout.screen_image, screen_backup, sizeof screen_backup);
    if (is_ega()) {
        makebox(box_row, box_col, box_len, 1, 0);
        xy_putstr(box_row + 1, text_col, text, ATTR_NORMAL);
        build_planes();
    }
    std::memcpy(layout.track_grid, saved_grid, sizeof saved_grid);
}

// ---------------------------------------------------------------- events

// Records one event: the ticks since the one before and the key. A train
// key needs a third word for its digit. When the event does not fit in the
// list, the recording stops taking events: the key still acts in this run,
// but neither it nor any later key is stored, so the list holds only whole
// events and replays exactly up to the point where it filled up.
void record_event(int key) {
    if (!run.recording) return;
    int words = is_train_key(key) ? 3 : 2;
    if (run.event_index + words > SEQUENCE_EVENT_WORDS) {
        run.recording = false;
        return;
    }
    run.event_list[run.event_index] = static_cast<uint16_t>(run.tick_count);
    run.event_list[run.event_index + 1] = static_cast<uint16_t>(key);
    run.event_index += 2;
    run.tick_count = 0;
}

// Ends a recording: a delay word of 0 after the last event, when there is
// room, so that the tail of an older, longer recording never fires.
void close_recording() {
    if (run.event_index < SEQUENCE_EVENT_WORDS) run.event_list[run.event_index] = 0;
    run.recording = false;
}

// The next replayed event, when its delay has run out: true and its key;
// a train key also brings its digit, the whole word as recorded (the key
// code typed after the train key), so that an extended key names no train
// here as it named none in the recorded run. An event that does not fit
// whole in the list never fires.
bool replay_event(int* key) {
    const uint16_t* events = run.event_list;
    const int at = run.event_index;
    if (at + 2 > SEQUENCE_EVENT_WORDS) return false;
    if (events[at] == 0 || run.tick_count != events[at]) return false;
    int k = events[at + 1];
    int words = is_train_key(k) ? 3 : 2;
    if (at + words > SEQUENCE_EVENT_WORDS) return false;
    if (words == 3) run.train_digit = events[at + 2];
    run.event_index += words;
    run.tick_count = 0;
    *key = k;
    return true;
}

// ---------------------------------------------------------------- one tick

// Reads or replays this tick's key, if any, records it and carries it out.
void tick_input() {
    int key = 0;
    bool fired = (run.mode == RUN_REPLAY_ONCE || run.mode == RUN_REPLAY_FOREVER) && replay_event(&key);
    int button = using_mouse() ? mouse_button_event() : 0;
    if (!fired && !button && !kbhit()) {
        if (run.mode == RUN_RECORD && run.tick_count == MAX_EVENT_DELAY) record_event(FILLER_KEY);
        return;
    }
    if (!fired) key = button ? KEY_ESC : egetcnb();
    if (run.mode == RUN_RECORD) record_event(key);
    run_key(key, fired ? 1 : 0);
}

// Waits for the tick's deadline. A tick lasts the base period plus 3, 2, 1
// or 0 delay units for the layout speeds Slowest .. Fastest. The deadlines
// are absolute, so the work of a tick does not stretch it. A tick that finds
// its deadline passed by more than tick_catch_up_ms was held (a crash tone or
// a switch click holds the simulation while it sounds, as does waiting for a
// train digit): the schedule then starts again a full period from now, so
// that the run goes on at its pace instead of rushing the trains to catch
// up, and a crash mark stays on the screen for a tick as it would between
// two unhurried ticks. A tick that is only a little late catches up: late by
// no more than tick_catch_up_ms, or than the pacing may keep a pause past
// its deadline (the window lets the ticks of one display frame come due
// together, and a slow display's frames are further apart).
void pace_tick() {
    const int period = tick_base_period_ms + (LAYOUT_SPEEDS - run.layout_speed) * tick_delay_unit_ms;
    run.tick_deadline += period;
    const int64_t now = program_time_ms();
    const int catch_up_ms = std::max(tick_catch_up_ms, pacing_lateness_ms());
    if (run.tick_deadline < now - catch_up_ms) run.tick_deadline = now + period;
    pause_until_ms(run.tick_deadline);
}

// The clock advances once every time_ratio x 50 + 1 ticks and ends the pass
// when it would show 1000.
void advance_clock() {
    if (run.clock_sub != time_ratio * 50) {
        ++run.clock_sub;
        return;
    }
    run.clock_sub = 0;
    if (++run.clock_value == CLOCK_END)
        run.quit = true;
    else
        column_number(run.clock_value);
}

// Train t crashed: it no longer answers its digit.
void train_crashed(int t) {
    run.trains[t].crashed = -1;
    for (uint8_t& s : run.slot_train)
        if (s == t) s = NO_TRAIN;
}

// Takes train `gone` out of the run: the trains after it move down one
// index, and the digits that name them follow them, so that each digit keeps
// naming the same train. The digits are lowered here, as the data moves, and
// not at the crash: in the ticks between a crash and the removal they still
// name the right trains, and two trains crashing in the same tick lower
// them correctly.
void remove_train(int gone) {
    for (int k = gone + 1; k < run.trains_running; ++k) run.trains[k - 1] = run.trains[k];
    --run.trains_running;
    train_record& last = run.trains[run.trains_running];
    last.crashed = 0;
    last.halted = 0;
    last.loaded = 0;
    for (auto& xy : last.car_pos) xy[0] = xy[1] = NO_CAR;
    for (uint8_t& s : run.slot_train)
        if (s != NO_TRAIN && s > gone) --s;
    draw_digit(run.trains_running, TRAIN_COUNT_Y);
    if (run.trains_running == 0) run.quit = true;
}

// Moves every train that is due. A crashed train shows its crash mark until
// its next turn, when its wreck is removed and it leaves the run (a halted
// crashed train leaves without its wreck being removed from the picture).
void move_trains() {
    int removals[MAX_TRAINS];
    int removal_count = 0;
    for (int t = 0; t < run.trains_running; ++t) {
        train_record& train = run.trains[t];
        if (train.countdown != 0) {
            --train.countdown;
            continue;
        }
        train.countdown = countdown_of(train.speed_class);
        if (train.crashed) removals[removal_count++] = t;
        if (!train.halted && step_train(train, train.car_count, -1) != 0) train_crashed(t);
    }
    for (int i = 0; i < removal_count; ++i) {
        remove_train(removals[i]);
        for (int j = i + 1; j < removal_count; ++j) --removals[j];
    }
    // A tick lasts as long with one train as with four: the clock paces it,
    // so absent trains need no filler.
}

}  // namespace

void start_tick_schedule() { run.tick_deadline = program_time_ms(); }

void run_tick() {
    ++run.tick_count;
    tick_input();
    pace_tick();
    advance_clock();
    move_trains();
    ++run.ticks_run;
    if (tick_hook) tick_hook();
}

namespace {

// ---------------------------------------------------------------- a pass

bool asks_parameters() { return run.mode == RUN_RECORD || run.mode == RUN_MANUAL; }

// Where the recording of `s` placed the cars of every train: the sequence
// keeps them car-major (car 0 of every train, then car 1, ...).
void store_start(auto_sequence& s) {
    for (int c = 0; c < MAX_CARS; ++c) {
        for (int t = 0; t < MAX_TRAINS; ++t) {
            const int at = c * MAX_TRAINS + t;
            s.start_pos[2 * at] = run.trains[t].car_pos[c][0];
            s.start_pos[2 * at + 1] = run.trains[t].car_pos[c][1];
            s.start_dir[at] = run.trains[t].car_dir[c];
        }
    }
}

// The trains of a sequence, where its recording placed them.
void place_recorded_trains(const auto_sequence& s) {
    setmode(display_mode);
    restore_display(layout.screen_image);
    for (int c = 0; c < MAX_CARS; ++c) {
        for (int t = 0; t < MAX_TRAINS; ++t) {
            const int at = c * MAX_TRAINS + t;
            int16_t* xy = run.trains[t].car_pos[c];
            xy[0] = s.start_pos[2 * at];
            xy[1] = s.start_pos[2 * at + 1];
            run.trains[t].car_dir[c] = s.start_dir[at];
            if (xy[0] != NO_CAR) toggle_car(xy[0], xy[1]);
        }
    }
}

void reset_pass() {
    run.event_index = 0;
    run.tick_count = 0;
    run.clock_sub = 0;
    run.quit = false;
    for (int t = 0; t < MAX_TRAINS; ++t) {
        train_record& train = run.trains[t];
        train.crashed = 0;
        train.crash_pos[0] = train.crash_pos[1] = 0;
        train.halted = 0;
        train.loaded = 0;
        run.slot_train[t] = NO_TRAIN;
    }
}

// Waits for a key or a mouse button before the first pass.
void wait_for_start() {
    column_message("Any Key to Start");
    for (;;) {
        if (kbhit()) break;
        if (using_mouse() && mouse_button_event()) {
            wait_buttons_up();   // the click that starts the run does not also end it
            break;
        }
    }
    column_message("");
}

// The number of trains, their cars and speed classes, asked from the
// operator (a recording keeps them in `s`) or taken from the sequence `s`.
// False when the operator cancelled, or the sequence is not usable.
bool take_parameters(auto_sequence& s) {
    int n = 0;
    if (asks_parameters()) {
        n = ask_train_count();
        if (n == CANCELLED) return false;
        if (run.mode == RUN_RECORD) s.train_count = static_cast<uint8_t>(n);
    } else {
        if (!sequence_usable(s)) return false;
        n = s.train_count;
    }
    run.trains_running = n;
    for (int i = 0; i < n; ++i) run.slot_train[i] = static_cast<uint8_t>(i);

    if (asks_parameters()) {
        uint8_t counts[MAX_TRAINS] = {};
        const int counted = ask_car_counts(n, counts);
        for (int t = 0; t < MAX_TRAINS; ++t) run.trains[t].car_count = counts[t];
        if (counted == CANCELLED) return false;
        if (run.mode == RUN_RECORD) std::memcpy(s.car_counts, counts, sizeof counts);
        uint8_t classes[MAX_TRAINS] = {};
        const int classed = ask_speed_classes(n, classes);
        for (int t = 0; t < MAX_TRAINS; ++t) run.trains[t].speed_class = classes[t];
        if (classed == CANCELLED) return false;
        if (run.mode == RUN_RECORD) std::memcpy(s.speed_classes, classes, sizeof classes);
    } else {
        for (int t = 0; t < MAX_TRAINS; ++t) {
            run.trains[t].car_count = s.car_counts[t];
            run.trains[t].speed_class = s.speed_classes[t];
        }
    }
    for (int t = 0; t < n; ++t) run.trains[t].countdown = countdown_of(run.trains[t].speed_class);
    return true;
}

// One pass: set-up (or the recorded start), then ticks until the pass ends.
// Returns false when the operator cancelled a set-up step; `restore` is set
// once the picture or the grid may have changed.
bool run_pass(auto_sequence& s, bool first_pass, bool* restore) {
    reset_pass();
    if (run.mode == RUN_REPLAY_FOREVER && !first_pass)
        restore_start_state(11, 18, 45, 20, "Restoring Simulation to Starting State...");
    if (!take_parameters(s)) return false;

    *restore = true;
    if (asks_parameters()) {
        if (place_trains(run.trains_running, run.trains) != 1) return false;
        if (run.mode == RUN_RECORD) store_start(s);
    } else {
        place_recorded_trains(s);
    }

    if (using_mouse()) {
        mouse_hide();
        mouse_button_event();
    }
    while (kbhit()) egetcnb();
    if (first_pass) wait_for_start();
    if (kbhit()) egetcnb();
    if (using_mouse()) mouse_button_event();

    column_message("  Trains ");
    run.clock_value = 0;
    draw_digit(run.trains_running, TRAIN_COUNT_Y);
    for (int y : CLOCK_Y) draw_digit(0, y);

    run.recording = run.mode == RUN_RECORD;
    start_tick_schedule();
    while (!run.quit) run_tick();
    run.quit = false;
    if (run.mode == RUN_RECORD) close_recording();
    return true;
}

}  // namespace

int run_simulation(int mode, auto_sequence& sequence) {
    run.mode = mode;
    run.event_list = sequence.events;
    run.recording = false;
    run.ticks_run = 0;
    int result = 1;
    run.train_digit = 0;
    for (train_record& train : run.trains)
        for (auto& xy : train.car_pos) xy[0] = xy[1] = NO_CAR;
    std::memcpy(screen_backup, layout.screen_image, sizeof screen_backup);
    std::memcpy(saved_grid, layout.track_grid, sizeof saved_grid);

    run.layout_speed = ask_layout_speed();
    if (run.layout_speed == CANCELLED) return 0;

    bool restore = false;
    bool first_pass = true;
    run.forever = true;
    while (run.forever) {
        if (mode != RUN_REPLAY_FOREVER) run.forever = false;
        if (!run_pass(sequence, first_pass, &restore)) {
            result = 0;
            break;
        }
        first_pass = false;
    }

    if (restore) restore_start_state(11, 31, 16, 33, "Just a Sec...");
    setmode(MODE_TEXT);
    return result;
}

void run_manual() {
    static auto_sequence scratch;
    run_simulation(RUN_MANUAL, scratch);
}
