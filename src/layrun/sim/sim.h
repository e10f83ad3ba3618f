#pragma once
// Train runs: manual runs, and runs recorded into an auto-run sequence and
// replayed from it, once or over and over.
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
    uint8_t train_count;        // 1..4; 0 before anything was recorded
    uint8_t car_counts[4];      // cars of trains 0..3
    uint8_t speed_classes[4];   // speed class of trains 0..3
    int16_t start_pos[32];      // (x, y) of each car, car-major: car 0 of trains 0..3, then car 1, ...
    int8_t start_dir[16];       // the heading of each car, in the same order
    uint16_t events[SEQUENCE_EVENT_WORDS];
};

// The modes of run_simulation.
constexpr int RUN_RECORD = 0;          // asks the parameters, records them and every key
constexpr int RUN_REPLAY_ONCE = 1;     // replays the sequence
constexpr int RUN_REPLAY_FOREVER = 2;  // replays it until the operator stops it
constexpr int RUN_MANUAL = 3;          // asks the parameters; nothing is stored

// A whole train run. The sequence fields are written in RUN_RECORD, read in
// the replay modes and not used in RUN_MANUAL. Returns 1 when the run took
// place, 0 when the operator cancelled a set-up step (or the sequence cannot
// be replayed). Ends in text mode with the layout picture and the track grid
// as they were before the run.
int run_simulation(int mode, uint16_t (&events)[SEQUENCE_EVENT_WORDS], uint8_t& train_count,
                   uint8_t (&car_counts)[4], uint8_t (&speed_classes)[4], int8_t (&start_dir)[16],
                   int16_t (&start_pos)[32]);

// Run > Manual: a run in manual mode.
void run_manual();
