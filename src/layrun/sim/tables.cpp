// The fixed tables of train runs (see tables.h).
#include "tables.h"

#include "io/io.h"

// ---------------------------------------------------------------- bitmaps

const uint8_t debris_pattern[8] = {0x99, 0x42, 0x91, 0x22, 0x24, 0x80, 0x24, 0x00};

const uint8_t points_patterns[8][8] = {
    {0x00, 0x00, 0x00, 0x40, 0x20, 0xE0, 0x00, 0x00},  // 8  horizontal, branch west-south
    {0x00, 0x00, 0x00, 0x02, 0x04, 0x07, 0x00, 0x00},  // 9  horizontal, branch east-south
    {0x00, 0x00, 0xE0, 0x20, 0x40, 0x00, 0x00, 0x00},  // 10 horizontal, branch north-west
    {0x00, 0x00, 0x07, 0x04, 0x02, 0x00, 0x00, 0x00},  // 11 horizontal, branch north-east
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x28, 0x20},  // 12 vertical, branch west-south
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x14, 0x04},  // 13 vertical, branch east-south
    {0x20, 0x28, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00},  // 14 vertical, branch north-west
    {0x04, 0x14, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00},  // 15 vertical, branch north-east
};

const uint8_t crates_pattern[8] = {0x00, 0x76, 0x76, 0x00, 0x76, 0x06, 0x76, 0x00};

const uint8_t blank_pattern[8] = {0, 0, 0, 0, 0, 0, 0, 0};

// ---------------------------------------------------------------- headings

// Index order: north, south, east, west, north-east, south-west, north-west,
// south-east, that is codes 2, -2, 3, -3, 4, -4, 5, -5.
int heading_index(int heading) {
    if (heading >= 2 && heading <= 5) return (heading - 2) * 2;
    if (heading <= -2 && heading >= -5) return (-heading - 2) * 2 + 1;
    return -1;
}

const int8_t heading_step[HEADING_COUNT][2] = {
    {0, -1},   // north
    {0, 1},    // south
    {1, 0},    // east
    {-1, 0},   // west
    {1, -1},   // north-east
    {-1, 1},   // south-west
    {-1, -1},  // north-west
    {1, 1},    // south-east
};

// ---------------------------------------------------------------- probe trees

// Each tree starts at probe 0. The straight headings read the two pixels
// that the car would enter, turning away from a rail met by one of them; the
// diagonal headings read the three pixels of the corner ahead, turning to
// the straight heading on the side that is free.
const probe_node probe_tree[HEADING_COUNT][PROBE_NODES] = {
    // north (2)
    {{0, -1, 1, 3},
     {-1, -1, PROBE_AHEAD, 2},
     {1, -1, turn_to(4), PROBE_BLOCKED},
     {-2, -1, turn_to(5), PROBE_BLOCKED},
     {0, 0, PROBE_BLOCKED, PROBE_BLOCKED},
     {0, 0, PROBE_BLOCKED, PROBE_BLOCKED}},
    // south (-2)
    {{0, 2, 1, 3},
     {-1, 2, PROBE_AHEAD, 2},
     {1, 2, turn_to(-5), PROBE_BLOCKED},
     {-2, 2, turn_to(-4), PROBE_BLOCKED},
     {0, 0, PROBE_BLOCKED, PROBE_BLOCKED},
     {0, 0, PROBE_BLOCKED, PROBE_BLOCKED}},
    // east (3)
    {{1, 0, 1, 3},
     {1, 1, PROBE_AHEAD, 2},
     {1, -1, turn_to(4), PROBE_BLOCKED},
     {1, 2, turn_to(-5), PROBE_BLOCKED},
     {0, 0, PROBE_BLOCKED, PROBE_BLOCKED},
     {0, 0, PROBE_BLOCKED, PROBE_BLOCKED}},
    // west (-3)
    {{-2, 0, 1, 3},
     {-2, 1, PROBE_AHEAD, 2},
     {-2, -1, turn_to(5), PROBE_BLOCKED},
     {-2, 2, turn_to(-4), PROBE_BLOCKED},
     {0, 0, PROBE_BLOCKED, PROBE_BLOCKED},
     {0, 0, PROBE_BLOCKED, PROBE_BLOCKED}},
    // north-east (4)
    {{1, 0, 1, 4},
     {0, -1, 2, 3},
     {1, -1, PROBE_AHEAD, PROBE_BLOCKED},
     {1, 1, turn_to(3), PROBE_BLOCKED},
     {-1, -1, 5, PROBE_BLOCKED},
     {0, -1, turn_to(2), PROBE_BLOCKED}},
    // south-west (-4)
    {{-2, 1, 1, 4},
     {-1, 2, 2, 3},
     {-2, 2, PROBE_AHEAD, PROBE_BLOCKED},
     {-2, 0, turn_to(-3), PROBE_BLOCKED},
     {-1, 2, 5, PROBE_BLOCKED},
     {0, 2, turn_to(-2), PROBE_BLOCKED}},
    // north-west (5)
    {{-2, 0, 1, 4},
     {-1, -1, 2, 3},
     {-2, -1, PROBE_AHEAD, PROBE_BLOCKED},
     {-2, 1, turn_to(-3), PROBE_BLOCKED},
     {-1, -1, 5, PROBE_BLOCKED},
     {0, -1, turn_to(2), PROBE_BLOCKED}},
    // south-east (-5)
    {{1, 1, 1, 4},
     {0, 2, 2, 3},
     {1, 2, PROBE_AHEAD, PROBE_BLOCKED},
     {1, 0, turn_to(3), PROBE_BLOCKED},
     {-1, 2, 5, PROBE_BLOCKED},
     {0, 2, turn_to(-2), PROBE_BLOCKED}},
};

// ---------------------------------------------------------------- toggled pixels

const int8_t toggled_count[HEADING_COUNT] = {4, 4, 4, 4, 6, 6, 6, 6};

const int8_t toggled_pixels[HEADING_COUNT][MAX_TOGGLED][2] = {
    {{0, 1}, {-1, 1}, {0, -1}, {-1, -1}, {0, 0}, {0, 0}},             // north
    {{0, 0}, {-1, 0}, {0, 2}, {-1, 2}, {0, 0}, {0, 0}},               // south
    {{-1, 0}, {-1, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 0}},               // east
    {{0, 0}, {0, 1}, {-2, 0}, {-2, 1}, {0, 0}, {0, 0}},               // west
    {{-1, 0}, {-1, 1}, {0, 1}, {0, -1}, {1, 0}, {1, -1}},             // north-east
    {{0, 0}, {0, 1}, {-1, 0}, {-1, 2}, {-2, 1}, {-2, 2}},             // south-west
    {{0, 0}, {-1, 1}, {0, 1}, {-1, -1}, {-2, 0}, {-2, -1}},           // north-west
    {{-1, 0}, {0, 0}, {-1, 1}, {1, 1}, {1, 2}, {0, 2}},               // south-east
};

// ---------------------------------------------------------------- placement

const direction_entry direction_keys[DIRECTION_KEYS] = {
    {KEY_ESC, -1},
    {'1', 2},  {KEY_UP, 2},
    {'2', 4},  {KEY_PGUP, 4},
    {'3', 3},  {KEY_RIGHT, 3},
    {'4', -4}, {KEY_END, -4},
    {'5', -2}, {KEY_DOWN, -2},
    {'6', -5}, {KEY_PGDN, -5},
    {'7', -3}, {KEY_LEFT, -3},
    {'8', 5},  {KEY_HOME, 5},
};

// The straights, the crossing and the switches carry the train through the
// cell centre; on a curve the channel passes 2 pixels off it towards the
// curve's inner corner.
const place_offset place_offsets[PLACE_CODES] = {
    {0, 0, 0},    // 0 empty
    {1, 0, 0},    // 1 straight west-east
    {1, 0, 0},    // 2 straight north-south
    {1, 0, 0},    // 3 crossing
    {1, -2, 2},   // 4 curve west-south
    {1, 2, 2},    // 5 curve east-south
    {1, -2, -2},  // 6 curve north-west
    {1, 2, -2},   // 7 curve north-east
    {1, 0, 0},    // 8..15 switches
    {1, 0, 0},
    {1, 0, 0},
    {1, 0, 0},
    {1, 0, 0},
    {1, 0, 0},
    {1, 0, 0},
    {1, 0, 0},
    {0, 0, 0},    // 16 reversing block
    {0, 0, 0},    // 17 station
    {0, 0, 0},    // 18 station, freight taken
};
