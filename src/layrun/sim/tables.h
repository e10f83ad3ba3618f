#pragma once
// The fixed tables of train runs: the bitmaps drawn during a run, the probe
// trees that steer a car along the channel between the rails, the pixels a
// move toggles, the direction keys and where a train stands in its cell.
#include <cstdint>

// ---- bitmaps (8 bytes, top row first, bit 7 leftmost) ----

// The crash mark, drawn and removed by exclusive-or in colour 3.
extern const uint8_t debris_pattern[8];
// The switch-throw masks for the switch cell codes 8..15 (index code - 8):
// exclusive-or in colour 1 toggles the rails at the points between the
// switch's two routes.
extern const uint8_t points_patterns[8][8];
// The freight waiting at a station, drawn in colour 3.
extern const uint8_t crates_pattern[8];
// An empty cell.
extern const uint8_t blank_pattern[8];

// ---- headings ----

// Heading codes: 2 north, -2 south, 3 east, -3 west, 4 north-east,
// -4 south-west, 5 north-west, -5 south-east; the opposite heading is the
// negated code. The tables below are indexed by heading_index().
constexpr int HEADING_COUNT = 8;
// 0..7 for a heading code, -1 for anything else.
int heading_index(int heading);

// The screen step of each heading: (dx, dy).
extern const int8_t heading_step[HEADING_COUNT][2];

// ---- the probe trees ----

// One probe of a heading's tree: the pixel read, relative to the car's
// reference pixel, and what follows when it reads 0 (free) or 1 (rail). A
// pixel of 2 or more always blocks. What follows is the number of the next
// probe of the same tree (0..5) or one of the outcomes below.
struct probe_node {
    int8_t dx, dy;
    int8_t if_free, if_rail;
};

constexpr int8_t PROBE_BLOCKED = 16;   // the car cannot move
constexpr int8_t PROBE_AHEAD = 17;     // straight on in the car's heading
constexpr int8_t PROBE_TURN = 32;      // PROBE_TURN + h: turn to heading h (-5..5)
constexpr int8_t turn_to(int heading) { return static_cast<int8_t>(PROBE_TURN + heading); }

constexpr int PROBE_NODES = 6;
extern const probe_node probe_tree[HEADING_COUNT][PROBE_NODES];

// ---- the pixels a move toggles ----

// The pixels that leave the car's 2 x 2 block and those that enter it when it
// moves one pixel in a heading, relative to the reference pixel before the
// move: four for north, south, east and west, six for the diagonals.
constexpr int MAX_TOGGLED = 6;
extern const int8_t toggled_count[HEADING_COUNT];
extern const int8_t toggled_pixels[HEADING_COUNT][MAX_TOGGLED][2];

// ---- placement ----

// The key codes that answer "Starting Direction ?" and their headings;
// Esc answers -1.
struct direction_entry {
    int16_t key;
    int8_t heading;
};
constexpr int DIRECTION_KEYS = 17;
extern const direction_entry direction_keys[DIRECTION_KEYS];

// Where the lead car stands in a cell, by cell code 0..18: whether a train can
// be placed there and the offset of the car from the cell centre.
struct place_offset {
    int8_t usable;
    int8_t dx, dy;
};
constexpr int PLACE_CODES = 19;
extern const place_offset place_offsets[PLACE_CODES];
