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

// car_pos[car][train] = {x, y} and car_dir[car][train] = heading, car-major
// (car 0 of every train, then car 1, ...), as a recorded sequence stores
// them. Car 0 leads. The train set of a run is run.car_pos and its company
// (run_state.h); the engine keeps none of its own.
using car_pos_table = int16_t[MAX_CARS][MAX_TRAINS][2];
using car_dir_table = int8_t[MAX_CARS][MAX_TRAINS];
using train_flags = int16_t[MAX_TRAINS];
using train_points = int16_t[MAX_TRAINS][2];

// Toggles the four pixels of a car at (x, y) in colour 2.
void toggle_car(int x, int y);
// Takes cars 0 .. car_count - 1 of a train off the picture (those that are
// there) and marks them removed.
void remove_cars(int train, int car_count, car_pos_table& pos);

// One step of train `train` of `car_count` cars (1..MAX_CARS): every car moves one
// pixel along the channel, or the train reverses at a reversing block, or it
// is blocked. With `run_flag` -1 (a run) a blocked train outside a reversing
// block crashes: the crash is shown and its point stored in crash_at; a train
// whose `crash_flags` entry is set has its wreck removed instead of moving.
// With `run_flag` 0 (placement walks) a blocked car only reports it, and the
// last two tables are not used. Returns 0 when the train moved, reversed or
// was removed; otherwise the number of blocking conditions met (1 or 2).
int step_train(int train, int car_count, car_pos_table& pos, car_dir_table& dir, int run_flag,
               train_flags& crash_flags, train_points& crash_at);

// The crash of a train at (x, y): its sound, then the crash mark.
void show_crash(int x, int y);

// Puts train `train` of `car_count` cars on cell (col, row): the lead car at
// the channel of that cell (the graphics cursor stands on the cell centre),
// heading dirs[0][train] as the caller wrote it; the trailing cars 3, 6 and 9
// pixels behind along the channel. Draws the cars and puts the pointer back.
// Returns 0 when the train stands on the layout, -1 (nothing of it drawn)
// when the cell cannot hold a train or the cars do not fit behind the lead.
int place_train(int col, int row, car_dir_table& dirs, int car_count, car_pos_table& positions, int train);

// Waits for a direction key and returns its heading, or -1 for Esc. Other
// keys ring the bell.
int direction_key();
