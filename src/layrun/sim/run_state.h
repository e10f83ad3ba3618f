#pragma once
// The state of a train run and the steps that work on it: the set-up dialogs,
// the placement of the trains and the operator's keys.
#include <cstdint>

#include "sim.h"
#include "train_set.h"

constexpr int NO_TRAIN = 255;   // a slot_train entry without a train

// ---- the run, set by run_simulation ----

extern int run_mode;                      // RUN_RECORD .. RUN_MANUAL
extern int layout_speed;                  // 1 Slowest .. 4 Fastest
extern int trains_running;                // the number of trains still in the run
extern uint8_t run_car_counts[MAX_TRAINS];
extern uint8_t speed_class[MAX_TRAINS];   // 1 Switcher .. 4 Express
extern int16_t countdown[MAX_TRAINS];     // ticks until the train's next move
extern int16_t halted[MAX_TRAINS];        // 0, or -1 when stopped by the operator
extern int16_t loaded[MAX_TRAINS];        // 0, or -1 when the train carries freight
extern uint8_t slot_train[MAX_TRAINS];    // the train that train digit k + 1 names, or NO_TRAIN
extern int train_digit;                   // the whole key code typed (or replayed) after the current train key
extern bool quit;                         // the pass ends at the next tick
extern bool forever;                      // another pass follows this one

// The event list of the sequence being recorded or replayed, and the index of
// its next word. `recording` is true while a recording still takes events.
extern uint16_t* event_list;
extern int event_index;
extern bool recording;

// Test seam: when set, called at the end of every tick of a run (after the
// trains have moved), so that tests can watch a run tick by tick. The
// program leaves it null.
extern void (*tick_hook)();
// Ticks run since run_simulation was last called (every pass counts).
extern long ticks_run;

// ---- the tick loop ----

// Starts the schedule of the ticks from now, then runs one tick: its key,
// its pause, the clock and the trains. run_simulation drives them; the
// benchmarks drive ticks of a prepared run directly.
void start_tick_schedule();
void run_tick();

// ---- set-up dialogs (text screen); each returns 255 for Esc ----

int ask_layout_speed();                          // 1..4
int ask_train_count();                           // 1..4
int ask_car_counts(int n, uint8_t* counts);      // 0 when counts[0 .. n - 1] are filled
int ask_speed_classes(int n, uint8_t* classes);  // 0 when classes[0 .. n - 1] are filled

// Puts trains 0 .. n - 1 on the layout with the cursor or the mouse: 1 when
// all stand on the layout (the screen stays in graphics mode), -1 on Esc
// (text mode).
int place_trains(int n, const uint8_t* car_counts, car_dir_table& dirs, car_pos_table& positions);
// "Place Train # " and the digit of train i + 1.
using place_prompt_text = char[16];
void place_prompt(place_prompt_text& text, int i);

// ---- the operator's keys ----

// The keys that name a train with the key after them: "/", Left, Right, "+", "-".
bool is_train_key(int key);
// Carries out one key of a run; `replayed` tells whether it came from the
// event list.
void run_key(int key, int replayed);
