#pragma once
// The train set and the movement engine.
//
// A train is up to four cars, each a 2 x 2 block of pixels (x - 1 .. x,
// y .. y + 1) around its reference pixel (x, y), its top-right pixel. Cars
// run on the picture of the layout, not on the track grid: at every step a
// car reads the pixels just ahead of it and follows the free channel between
// the two rails (colour 0 between rails of colour 1); any pixel of colour 2
// or more blocks it. Cars are drawn by exclusive-or in colour 2, so drawing a
// car again removes it.
#include "layrun/screen/screen.h"

#include <cstdint>

constexpr int MAX_TRAINS = 4;
constexpr int MAX_CARS = 4;
// Speed classes 1 Switcher .. 4 Express: a train moves every
// SPEED_CLASSES + 1 - class ticks.
constexpr int SPEED_CLASSES = 4;

constexpr int16_t NO_CAR = -1;       // x of a slot without a car
constexpr int16_t CAR_GONE = 4095;   // x and y of a car whose wreck has been removed

// The drawing area of the trains: the reference pixel stays within x 0 ..
// STATUS_COLUMN_X and y 0..199 (the status column beyond it shows a run's
// counters).
constexpr int TRAIN_X_MAX = STATUS_COLUMN_X;
constexpr int TRAIN_Y_MAX = 199;

// One train of a run: its cars, car 0 leading, and what the run keeps of it.
// The trains of a run are run.trains (run_state.h); the engine keeps none of
// its own.
struct train_record {
    int16_t car_pos[MAX_CARS][2];   // (x, y) of each car; x NO_CAR for a slot without one
    int8_t car_dir[MAX_CARS];       // the heading of each car
    uint8_t car_count;              // 1..MAX_CARS
    uint8_t speed_class;            // 1 Switcher .. SPEED_CLASSES Express
    int16_t countdown;              // ticks until the train's next move
    int16_t crashed;                // 0, or -1 once it has crashed
    int16_t crash_pos[2];           // where it crashed
    int16_t halted;                 // 0, or -1 when stopped by the operator
    int16_t loaded;                 // 0, or -1 when the train carries freight
};

// The cars of all the trains as a recorded sequence stores them, car-major
// (car 0 of every train, then car 1, ...): car_pos[car][train] = {x, y} and
// car_dir[car][train] = heading.
using car_pos_table = int16_t[MAX_CARS][MAX_TRAINS][2];
using car_dir_table = int8_t[MAX_CARS][MAX_TRAINS];

// Toggles the four pixels of a car at (x, y) in colour 2.
void toggle_car(int x, int y);
// Takes cars 0 .. car_count - 1 of a train off the picture (those that are
// there) and marks them removed.
void remove_cars(train_record& train, int car_count);

// One step of the first `car_count` cars (1..MAX_CARS) of `train`: every car
// moves one pixel along the channel, or the train reverses at a reversing
// block, or it is blocked. With `run_flag` -1 (a run) a blocked train outside
// a reversing block crashes: the crash is shown and its point stored in
// crash_pos; a train whose `crashed` is set has its wreck removed instead of
// moving. With `run_flag` 0 (placement walks) a blocked car only reports it,
// and neither `crashed` nor `crash_pos` is used. Returns 0 when the train
// moved, reversed or was removed; otherwise the number of blocking
// conditions met (1 or 2).
int step_train(train_record& train, int car_count, int run_flag);

// The crash of a train at (x, y): its sound, then the crash mark.
void show_crash(int x, int y);

// Puts `car_count` cars of `train` on cell (col, row): the lead car at the
// channel of that cell (the graphics cursor stands on the cell centre),
// heading car_dir[0] as the caller wrote it; the trailing cars 3, 6 and 9
// pixels behind along the channel. Draws the cars and puts the pointer back.
// Returns 0 when the train stands on the layout, -1 (nothing of it drawn)
// when the cell cannot hold a train or the cars do not fit behind the lead.
int place_train(int col, int row, int car_count, train_record& train);

// Waits for a direction key and returns its heading, or -1 for Esc. Other
// keys ring the bell.
int direction_key();
