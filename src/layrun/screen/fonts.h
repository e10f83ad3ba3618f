#pragma once
// Fonts for text drawn on the layout picture (labels, captions, switch letters).
//
// Both fonts cover the characters 32..126; the glyph of character ch starts at
// byte (ch - 32) * 8. Each glyph is an 8 x 8 pattern: 8 bytes, row 0 (top)
// first, bit 7 = leftmost pixel.
//
// big_font    capitals in columns 2..6, rows 0..6; lower case x-height rows
//             2..6; descenders in row 7; column 7 is always blank. Advance 8.
// small_font  3 pixels wide in bits 7..5 (only N and ~ reach into bit 4;
//             bits 3..0 are never set), capitals rows 1..6, descenders row 7,
//             row 0 always blank. Advance 5. The lower-case letters are kept
//             clearly apart from one another because they name the switches
//             a..z.
#include <cstdint>

extern const uint8_t big_font[95 * 8];
extern const uint8_t small_font[95 * 8];
