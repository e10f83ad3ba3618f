#pragma once
// Text on the graphics screen: the status-column prompts and counter, and
// the quarter turn of a pattern for vertical text.
#include <cstdint>

// Turns an 8 x 8 pattern a quarter turn anticlockwise in place: the bit at
// row r, column k moves to row 7 - k, column r.
void rotate_pattern(uint8_t* pattern);
// Writes up to 20 characters of `text` down the status column in big_font,
// colour 1, and blanks the rest of the 20 cells.
void column_message(const char* text);
// Shows n (0..999) as three digits stacked in the status column (hundreds at
// y 123, tens 131, units 139); the tens and hundreds only when n is a
// multiple of 10.
void column_number(int n);
