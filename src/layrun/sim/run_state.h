#pragma once
// The state of a train run, gathered in one place (`run`), and the steps
// that work on it: the set-up dialogs, the placement of the trains, the tick
// loop and the operator's keys.
#include <cstdint>

#include "sim.h"
#include "train_set.h"

constexpr int NO_TRAIN = 255;     // a slot_train entry without a train
constexpr int LAYOUT_SPEEDS = 4;  // 1 Slowest, 2 Slow, 3 Fast, 4 Fastest

// Everything of a run that lasts from one tick to the next. run_simulation
// sets it up at the start of the run and of each pass; placement fills the
// train set, the tick loop and the operator's keys change it. The trains
// running are trains 0 .. trains_running - 1: a train taken out of the run
// moves the trains after it down one index, each record as a whole.
struct run_state {
    int mode = RUN_MANUAL;               // RUN_RECORD .. RUN_MANUAL
    int layout_speed = LAYOUT_SPEEDS;    // 1 Slowest .. LAYOUT_SPEEDS Fastest
    int trains_running = 0;              // the number of trains still in the run

    // The train set: each train's cars and what the run keeps of it.
    train_record trains[MAX_TRAINS];
    uint8_t slot_train[MAX_TRAINS];      // the train that train digit k + 1 names, or NO_TRAIN
    int train_digit = 0;                 // the whole key code typed (or replayed) after the current train key
    bool quit = false;                   // the pass ends at the next tick
    bool forever = false;                // another pass follows this one

    // The event list of the sequence being recorded or replayed, and the
    // index of its next word. `recording` is true while a recording still
    // takes events.
    uint16_t* event_list = nullptr;
    int event_index = 0;
    bool recording = false;

    // The ticks since the last event, the clock with its sub-count of ticks,
    // the program time at which the next tick ends, and the ticks run since
    // run_simulation was last called (every pass counts).
    long tick_count = 0;
    int clock_value = 0;
    int clock_sub = 0;
    int64_t tick_deadline = 0;
    long ticks_run = 0;
};

// The run, for the run loop, the operator's keys and the tests and
// benchmarks that prepare or watch one.
extern run_state run;

// Test seam: when set, called at the end of every tick of a run (after the
// trains have moved), so that tests can watch a run tick by tick. The
// program leaves it null.
extern void (*tick_hook)();

// ---- the tick loop ----

// Starts the schedule of the ticks from now, then runs one tick: its key,
// its pause, the clock and the trains. run_simulation drives them; the
// benchmarks drive ticks of a prepared run directly.
void start_tick_schedule();
void run_tick();

// ---- set-up dialogs (text screen); each returns 255 for Esc ----

int ask_layout_speed();                          // 1..LAYOUT_SPEEDS
int ask_train_count();                           // 1..MAX_TRAINS
int ask_car_counts(int n, uint8_t* counts);      // 0 when counts[0 .. n - 1] (1..MAX_CARS) are filled
int ask_speed_classes(int n, uint8_t* classes);  // 0 when classes[0 .. n - 1] (1..SPEED_CLASSES) are filled

// Puts trains 0 .. n - 1 of `trains`, of their car_count cars, on the layout
// with the cursor or the mouse: 1 when all stand on the layout (the screen
// stays in graphics mode), -1 on Esc (text mode).
int place_trains(int n, train_record* trains);
// "Place Train # " and the digit of train i + 1.
using place_prompt_text = char[16];
void place_prompt(place_prompt_text& text, int i);

// ---- the operator's keys ----

// The keys that name a train with the key after them: "/", Left, Right, "+", "-".
bool is_train_key(int key);
// Carries out one key of a run; `replayed` tells whether it came from the
// event list.
void run_key(int key, int replayed);
