#pragma once
// The video adapter as the BIOS and the programs see it: the 80 x 25 text
// screen (character and attribute per cell, cursor, current mode), the CGA
// frame buffer of mode 5 and the four EGA bit planes of mode 13.
//
// The program writes this memory directly or through the calls below; the back
// end only reads it when it presents a frame or writes a dump.
#include <cstdint>

constexpr int TEXT_COLS = 80;
constexpr int TEXT_ROWS = 25;
constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 200;
constexpr int CGA_BYTES = 16384;       // two banks of 8000 bytes, each followed by 192 hidden bytes
constexpr int EGA_PLANE_BYTES = 8192;  // 8000 displayed bytes per plane

// BIOS set mode (function 00h): selects mode `mode` and clears the screen of
// that mode (text cells become blank in attribute 7; frame buffers zero).
// The cursor goes to row 0, column 0.
void video_set_mode(int mode);
// BIOS get mode (function 0Fh).
int video_get_mode();
// True in the graphics modes (4, 5 and 13), whose screen is pixels rather
// than text cells.
bool video_graphics_mode();

// BIOS set/get cursor position (functions 02h and 03h, page 0). Any byte value
// is kept; a cursor outside the 80 x 25 screen is simply not shown.
void video_set_cursor(int row, int col);
void video_get_cursor(int* row, int* col);

// BIOS write character and attribute at the cursor (function 09h, CX = 1):
// the cursor does not move. Ignored when the cursor is off the screen or the
// mode is not a text mode.
void video_write_char(uint8_t ch, uint8_t attr);

// The BIOS teletype output used for the DOS console (standard output): writes
// `ch` at the cursor in the cell's attribute and advances; carriage return goes
// to column 0, line feed to the start of the next row, backspace one column
// left, bell sounds; the screen scrolls up at the bottom.
void video_teletype(uint8_t ch);

// Direct access to the text cells: (character, attribute) of (row, col).
uint8_t video_text_char(int row, int col);
uint8_t video_text_attr(int row, int col);

// The CGA frame buffer (segment B800h), 16384 bytes in the bank layout of mode 5.
uint8_t* video_cga_memory();
// The byte of that buffer that holds pixel (x, y): even rows in the first
// bank, odd rows in the second, 80 bytes a row, four pixels a byte.
constexpr int cga_offset(int x, int y) { return (y / 2) * 80 + x / 4 + (y & 1) * 8192; }
// EGA bit plane `plane` (0..3), 8192 bytes each; pixel (x, y) is bit
// 128 >> (x % 8) of byte y * 40 + x / 8; colour bit k lives in plane k.
uint8_t* video_ega_plane(int plane);
// The same memory for reading only. The platform takes a hand-out of the
// writable address as a possible change of the screen (it then compares the
// memory with what it last saw); these are not.
const uint8_t* video_cga_view();
const uint8_t* video_ega_plane_view(int plane);

// BIOS write pixel (function 0Ch) in mode 13: `value` bits 0..3 are the colour,
// bit 7 set means exclusive-or. Pixels outside 320 x 200 are ignored.
void video_ega_write_pixel(int x, int y, uint8_t value);
// BIOS read pixel (function 0Dh) in mode 13; 0 outside the screen.
uint8_t video_ega_read_pixel(int x, int y);

// The colour number (0..15) of pixel (x, y) of the current graphics mode as
// it is displayed; 0 outside the screen or in text mode.
uint8_t video_pixel(int x, int y);
