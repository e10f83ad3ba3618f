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

#include <cstring>

int run_mode = RUN_MANUAL;
int layout_speed = 4;
int trains_running = 0;
uint8_t run_car_counts[MAX_TRAINS];
uint8_t speed_class[MAX_TRAINS];
int16_t countdown[MAX_TRAINS];
int16_t halted[MAX_TRAINS];
int16_t loaded[MAX_TRAINS];
uint8_t slot_train[MAX_TRAINS];
int train_digit = 0;
bool quit = false;
bool forever = false;
uint16_t* event_list = nullptr;
int event_index = 0;
bool recording = false;
void (*tick_hook)() = nullptr;
long ticks_run = 0;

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

// The picture and the grid as they were when the run began.
uint8_t screen_backup[SCREEN_IMAGE_BYTES];
uint8_t saved_grid[GRID_CELLS];

// Ticks since the last event, and the clock with its sub-count of ticks.
long tick_count = 0;
int clock_value = 0;
int clock_sub = 0;
// The deadline of the next tick, in program time.
int64_t tick_deadline = 0;

void draw_digit(int digit, int y) { draw_pattern(big_font + ('0' + digit - 32) * 8, 1, 316, y, 0, -1); }

// Puts the picture and the grid of the start back, rebuilding the EGA
// planes (with a note on the text screen while that takes).
void restore_start_state(int box_row, int box_col, int box_len, int text_col, const char* text) {
    setmode(3);
    std::memcpy(screen_image, screen_backup, sizeof screen_backup);
    if (is_ega()) {
        makebox(box_row, box_col, box_len, 1, 0);
        xy_putstr(box_row + 1, text_col, text, 7);
        build_planes();
    }
    std::memcpy(track_grid, saved_grid, sizeof saved_grid);
}

// ---------------------------------------------------------------- events

// Records one event: the ticks since the one before and the key. A train
// key needs a third word for its digit. When the event does not fit in the
// list, the recording stops taking events: the key still acts in this run,
// but neither it nor any later key is stored, so the list holds only whole
// events and replays exactly up to the point where it filled up.
void record_event(int key) {
    if (!recording) return;
    int words = is_train_key(key) ? 3 : 2;
    if (event_index + words > SEQUENCE_EVENT_WORDS) {
        recording = false;
        return;
    }
    event_list[event_index] = static_cast<uint16_t>(tick_count);
    event_list[event_index + 1] = static_cast<uint16_t>(key);
    event_index += 2;
    tick_count = 0;
}

// Ends a recording: a delay word of 0 after the last event, when there is
// room, so that the tail of an older, longer recording never fires.
void close_recording() {
    if (event_index < SEQUENCE_EVENT_WORDS) event_list[event_index] = 0;
    recording = false;
}

// The next replayed event, when its delay has run out: true and its key;
// a train key also brings its digit, the whole word as recorded (the key
// code typed after the train key), so that an extended key names no train
// here as it named none in the recorded run. An event that does not fit
// whole in the list never fires.
bool replay_event(int* key) {
    if (event_index + 2 > SEQUENCE_EVENT_WORDS) return false;
    if (event_list[event_index] == 0 || tick_count != event_list[event_index]) return false;
    int k = event_list[event_index + 1];
    int words = is_train_key(k) ? 3 : 2;
    if (event_index + words > SEQUENCE_EVENT_WORDS) return false;
    if (words == 3) train_digit = event_list[event_index + 2];
    event_index += words;
    tick_count = 0;
    *key = k;
    return true;
}

// ---------------------------------------------------------------- one tick

// Reads or replays this tick's key, if any, records it and carries it out.
void tick_input() {
    int key = 0;
    bool fired = (run_mode == RUN_REPLAY_ONCE || run_mode == RUN_REPLAY_FOREVER) && replay_event(&key);
    int button = using_mouse() ? mouse_button_event() : 0;
    if (!fired && !button && !kbhit()) {
        if (run_mode == RUN_RECORD && tick_count == MAX_EVENT_DELAY) record_event(FILLER_KEY);
        return;
    }
    if (!fired) key = button ? KEY_ESC : egetcnb();
    if (run_mode == RUN_RECORD) record_event(key);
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
// two unhurried ticks. A tick that is only a little late (the window lets
// the ticks of one display frame come due together) catches up.
void pace_tick() {
    const int period = tick_base_period_ms + (4 - layout_speed) * tick_delay_unit_ms;
    tick_deadline += period;
    const int64_t now = program_time_ms();
    if (tick_deadline < now - tick_catch_up_ms) tick_deadline = now + period;
    pause_until_ms(tick_deadline);
}

// The clock advances once every time_ratio x 50 + 1 ticks and ends the pass
// when it would show 1000.
void advance_clock() {
    if (clock_sub != time_ratio * 50) {
        ++clock_sub;
        return;
    }
    clock_sub = 0;
    if (++clock_value == CLOCK_END)
        quit = true;
    else
        column_number(clock_value);
}

// Train t crashed: it no longer answers its digit.
void train_crashed(int t) {
    crashed[t] = -1;
    for (uint8_t& s : slot_train)
        if (s == t) s = NO_TRAIN;
}

// Takes train `gone` out of the run: the trains after it move down one
// index, and the digits that name them follow them, so that each digit keeps
// naming the same train. The digits are lowered here, as the data moves, and
// not at the crash: in the ticks between a crash and the removal they still
// name the right trains, and two trains crashing in the same tick lower
// them correctly.
void remove_train(int gone) {
    for (int k = gone + 1; k < trains_running; ++k) {
        run_car_counts[k - 1] = run_car_counts[k];
        speed_class[k - 1] = speed_class[k];
        countdown[k - 1] = countdown[k];
        crashed[k - 1] = crashed[k];
        crash_pos[k - 1][0] = crash_pos[k][0];
        crash_pos[k - 1][1] = crash_pos[k][1];
        halted[k - 1] = halted[k];
        loaded[k - 1] = loaded[k];
        for (int c = 0; c < MAX_CARS; ++c) {
            car_pos[c][k - 1][0] = car_pos[c][k][0];
            car_pos[c][k - 1][1] = car_pos[c][k][1];
            car_dir[c][k - 1] = car_dir[c][k];
        }
    }
    --trains_running;
    const int last = trains_running;
    crashed[last] = 0;
    halted[last] = 0;
    loaded[last] = 0;
    for (int c = 0; c < MAX_CARS; ++c) car_pos[c][last][0] = car_pos[c][last][1] = NO_CAR;
    for (uint8_t& s : slot_train)
        if (s != NO_TRAIN && s > gone) --s;
    draw_digit(trains_running, TRAIN_COUNT_Y);
    if (trains_running == 0) quit = true;
}

// Moves every train that is due. A crashed train shows its crash mark until
// its next turn, when its wreck is removed and it leaves the run (a halted
// crashed train leaves without its wreck being removed from the picture).
void move_trains() {
    int removals[MAX_TRAINS];
    int removal_count = 0;
    for (int t = 0; t < trains_running; ++t) {
        if (countdown[t] != 0) {
            --countdown[t];
            continue;
        }
        countdown[t] = static_cast<int16_t>(4 - speed_class[t]);
        if (crashed[t]) removals[removal_count++] = t;
        if (!halted[t] && step_train(t, run_car_counts[t], car_pos, car_dir, -1, crashed, crash_pos) != 0)
            train_crashed(t);
    }
    for (int i = 0; i < removal_count; ++i) {
        remove_train(removals[i]);
        for (int j = i + 1; j < removal_count; ++j) --removals[j];
    }
    // A tick lasts as long with one train as with four: the clock paces it,
    // so absent trains need no filler.
}

}  // namespace

void start_tick_schedule() { tick_deadline = program_time_ms(); }

void run_tick() {
    ++tick_count;
    tick_input();
    pace_tick();
    advance_clock();
    move_trains();
    ++ticks_run;
    if (tick_hook) tick_hook();
}

namespace {

// ---------------------------------------------------------------- a pass

struct run_args {
    uint8_t& train_count;
    uint8_t (&car_counts)[4];
    uint8_t (&speed_classes)[4];
    int8_t (&start_dir)[16];
    int16_t (&start_pos)[32];
};

bool asks_parameters() { return run_mode == RUN_RECORD || run_mode == RUN_MANUAL; }

// A sequence can be replayed when its counts lie within the train set.
bool sequence_usable(const run_args& a) {
    if (a.train_count < 1 || a.train_count > MAX_TRAINS) return false;
    for (int t = 0; t < a.train_count; ++t) {
        if (a.car_counts[t] < 1 || a.car_counts[t] > MAX_CARS) return false;
        if (a.speed_classes[t] < 1 || a.speed_classes[t] > 4) return false;
    }
    return true;
}

// The trains of a sequence, where its recording placed them.
void place_recorded_trains(const run_args& a) {
    setmode(display_mode);
    restore_display(screen_image);
    std::memcpy(car_dir, a.start_dir, sizeof car_dir);
    std::memcpy(car_pos, a.start_pos, sizeof car_pos);
    for (int c = 0; c < MAX_CARS; ++c)
        for (int t = 0; t < MAX_TRAINS; ++t)
            if (car_pos[c][t][0] != NO_CAR) toggle_car(car_pos[c][t][0], car_pos[c][t][1]);
}

void reset_pass() {
    event_index = 0;
    tick_count = 0;
    clock_sub = 0;
    quit = false;
    for (int t = 0; t < MAX_TRAINS; ++t) {
        crashed[t] = 0;
        crash_pos[t][0] = crash_pos[t][1] = 0;
        halted[t] = 0;
        loaded[t] = 0;
        slot_train[t] = NO_TRAIN;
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

// One pass: set-up (or the recorded start), then ticks until the pass ends.
// Returns false when the operator cancelled a set-up step; `restore` is set
// once the picture or the grid may have changed.
bool run_pass(const run_args& a, bool first_pass, bool* restore) {
    reset_pass();
    if (run_mode == RUN_REPLAY_FOREVER && !first_pass)
        restore_start_state(11, 18, 45, 20, "Restoring Simulation to Starting State...");

    int n = 0;
    if (asks_parameters()) {
        n = ask_train_count();
        if (n == CANCELLED) return false;
        if (run_mode == RUN_RECORD) a.train_count = static_cast<uint8_t>(n);
    } else {
        if (!sequence_usable(a)) return false;
        n = a.train_count;
    }
    trains_running = n;
    for (int i = 0; i < n; ++i) slot_train[i] = static_cast<uint8_t>(i);

    if (asks_parameters()) {
        std::memset(run_car_counts, 0, sizeof run_car_counts);
        if (ask_car_counts(n, run_car_counts) == CANCELLED) return false;
        if (run_mode == RUN_RECORD) std::memcpy(a.car_counts, run_car_counts, sizeof run_car_counts);
        std::memset(speed_class, 0, sizeof speed_class);
        if (ask_speed_classes(n, speed_class) == CANCELLED) return false;
        if (run_mode == RUN_RECORD) std::memcpy(a.speed_classes, speed_class, sizeof speed_class);
    } else {
        std::memcpy(run_car_counts, a.car_counts, sizeof run_car_counts);
        std::memcpy(speed_class, a.speed_classes, sizeof speed_class);
    }
    for (int t = 0; t < n; ++t) countdown[t] = static_cast<int16_t>(4 - speed_class[t]);

    *restore = true;
    if (asks_parameters()) {
        if (place_trains(n, run_car_counts, car_dir, car_pos) != 1) return false;
        if (run_mode == RUN_RECORD) {
            std::memcpy(a.start_dir, car_dir, sizeof car_dir);
            std::memcpy(a.start_pos, car_pos, sizeof car_pos);
        }
    } else {
        place_recorded_trains(a);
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
    clock_value = 0;
    draw_digit(n, TRAIN_COUNT_Y);
    for (int y : CLOCK_Y) draw_digit(0, y);

    recording = run_mode == RUN_RECORD;
    start_tick_schedule();
    while (!quit) run_tick();
    quit = false;
    if (run_mode == RUN_RECORD) close_recording();
    return true;
}

}  // namespace

int run_simulation(int mode, uint16_t (&events)[SEQUENCE_EVENT_WORDS], uint8_t& train_count,
                   uint8_t (&car_counts)[4], uint8_t (&speed_classes)[4], int8_t (&start_dir)[16],
                   int16_t (&start_pos)[32]) {
    static_assert(sizeof(car_pos_table) == sizeof start_pos, "start_pos holds the car positions");
    static_assert(sizeof(car_dir_table) == sizeof start_dir, "start_dir holds the car headings");
    run_mode = mode;
    event_list = events;
    recording = false;
    ticks_run = 0;
    int result = 1;
    train_digit = 0;
    for (auto& car : car_pos)
        for (auto& xy : car) xy[0] = xy[1] = NO_CAR;
    std::memcpy(screen_backup, screen_image, sizeof screen_backup);
    std::memcpy(saved_grid, track_grid, sizeof saved_grid);

    layout_speed = ask_layout_speed();
    if (layout_speed == CANCELLED) return 0;

    const run_args args{train_count, car_counts, speed_classes, start_dir, start_pos};
    bool restore = false;
    bool first_pass = true;
    forever = true;
    while (forever) {
        if (mode != RUN_REPLAY_FOREVER) forever = false;
        if (!run_pass(args, first_pass, &restore)) {
            result = 0;
            break;
        }
        first_pass = false;
    }

    if (restore) restore_start_state(11, 31, 16, 33, "Just a Sec...");
    setmode(3);
    return result;
}

void run_manual() {
    static auto_sequence scratch;
    run_simulation(RUN_MANUAL, scratch.events, scratch.train_count, scratch.car_counts, scratch.speed_classes,
                   scratch.start_dir, scratch.start_pos);
}
