#pragma once
#include <cstdint>
// The 17 track pieces, indexed by cell code 0..16: rails along pixel rows 2
// and 5 (horizontal) or pixel columns 2 and 5 (vertical).
constexpr int PIECE_COUNT = 17;
extern const uint8_t piece_patterns[PIECE_COUNT][8];
// The square outline drawn around every palette entry.
extern const uint8_t box_pattern[8];
