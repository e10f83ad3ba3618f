#pragma once
// Character set of the emulated 80 x 25 text screen: an 8 x 8 cell per
// character (640 x 200 pixels for the whole screen).
//
// The box-drawing characters 179..218 join up with their neighbours: single
// lines run through column 4 and row 3, double lines through columns 3 and 5
// and rows 2 and 4, each reaching the cell edge.
#include <cstdint>

// 256 glyphs of the text screen, indexed by code page 437 character code;
// 8 bytes each, row 0 first, bit 7 leftmost.
extern const uint8_t text_font[256 * 8];
// Unicode code point shown for each code page 437 character (0 maps to U+0020
// blank), used when the screen is written out as text.
extern const uint32_t cp437_unicode[256];
