#pragma once
// Train runs: manual runs, and runs recorded into an auto-run sequence and
// replayed from it, once or over and over.
#include "train_set.h"

#include <cstdint>

constexpr int SEQUENCE_EVENT_WORDS = 9000;

// A recorded run: its parameters, where every car stood after placement, and
// every key the operator pressed.
//
// An event is two words, the number of ticks since the event before (at
// least 1) and the key code, or three for a key that names a train ("/",
// "+", "-", Left, Right), the third being the key typed after it. A delay
// of 0 never fires, so the words after the last event are 0.
struct auto_sequence {
    uint8_t train_count;                    // 1..MAX_TRAINS; 0 before anything was recorded
    uint8_t car_counts[MAX_TRAINS];         // cars of each train
    uint8_t speed_classes[MAX_TRAINS];      // speed class of each train
    int16_t start_pos[MAX_CARS * MAX_TRAINS * 2];   // car_pos after placement: (x, y) of each car, car-major
    int8_t start_dir[MAX_CARS * MAX_TRAINS];        // car_dir after placement, in the same order
    uint16_t events[SEQUENCE_EVENT_WORDS];
};
static_assert(sizeof(auto_sequence::start_pos) == sizeof(car_pos_table), "start_pos holds the car positions");
static_assert(sizeof(auto_sequence::start_dir) == sizeof(car_dir_table), "start_dir holds the car headings");

// True when the counts of `sequence` lie within the train set: 1..MAX_TRAINS
// trains of 1..MAX_CARS cars in speed classes 1..SPEED_CLASSES, which is
// what a run needs to replay it.
bool sequence_usable(const auto_sequence& sequence);

// The modes of run_simulation.
constexpr int RUN_RECORD = 0;          // asks the parameters, records them and every key
constexpr int RUN_REPLAY_ONCE = 1;     // replays the sequence
constexpr int RUN_REPLAY_FOREVER = 2;  // replays it until the operator stops it
constexpr int RUN_MANUAL = 3;          // asks the parameters; nothing is stored

// A whole train run. The fields of `sequence` are written in RUN_RECORD,
// read in the replay modes and not used in RUN_MANUAL. Returns 1 when the
// run took place, 0 when the operator cancelled a set-up step (or the
// sequence is not sequence_usable). Ends in text mode with the layout
// picture and the track grid as they were before the run.
int run_simulation(int mode, auto_sequence& sequence);

// Run > Manual: a run in manual mode.
void run_manual();
