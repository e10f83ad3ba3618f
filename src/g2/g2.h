#pragma once
// The screen half of the shared library: BIOS video services for the text
// screen, and pixels, lines and 8 x 8 patterns on the two graphics screens.
//
// Text positions are given row first; graphics calls take x first.
#include <cstdint>

// The register block of intcall: nine 16-bit words in this order.
struct reg {
    int16_t r_ax, r_bx, r_cx, r_dx, r_si, r_di, r_ds, r_es, r_flags;
};

// Raises software interrupt `number` with the registers of `in` and stores the
// registers as returned in `out` (the same block may be passed twice). The
// services provided are those the programs use: video 10h (functions 00h,
// 02h, 03h, 09h, 0Ch, 0Dh, 0Fh), keyboard 16h (01h: the zero flag, bit 6 of
// r_flags, is clear when a key waits) and the mouse 33h.
void intcall(reg* in, reg* out, int number);

// ---- the screen's numbers ----
// The video modes, as the BIOS numbers them.
constexpr int MODE_TEXT = 3;   // 80 x 25 text cells
constexpr int MODE_CGA = 5;    // 320 x 200 pixels in 4 colours
constexpr int MODE_EGA = 13;   // 320 x 200 pixels in 16 colours
// The text attributes: light grey on black, and black on light grey (the
// highlight, an answer, a warning).
constexpr int ATTR_NORMAL = 7;
constexpr int ATTR_REVERSE = 112;

// ---- text screen ----
int setmode(int m);   // set video mode m (clears the screen); returns m
int getmode();        // the current video mode
// Clears the screen of the mode in use: the mode is set again.
void clear_screen();
void setcurs(int row, int col, int pg);
void getcurs(int* pr, int* pc, int pg);
// Writes one character with attribute at the cursor and moves the cursor on:
// right, to the start of the next row after column 79, and from the bottom
// right cell to the top left. The screen never scrolls.
void bios_putch(int ch, int at);
void bios_putstr(const char* s, int at);
void xy_putch(int row, int col, int ch, int at);
void xy_putstr(int row, int col, const char* s, int at);
// A frame in ATTR_NORMAL around an interior of len columns by ht rows; a
// child box hangs from a line on its top row, so its top corners are tees.
void makebox(int row, int col, int len, int ht, int child);

// Called by setmode before each mode switch when set (layrun prepares the
// mouse for the new mode there).
extern void (*setmode_step)(int mode);

// ---- graphics ----
constexpr int XOR_MODE = 128;  // orxor value: exclusive-or instead of replace

// The graphics mode in use: MODE_CGA or MODE_EGA.
// layrun points it at its display setting, the picture tools at theirs.
extern const uint8_t* graphics_mode;

// layrun's EGA picture copy: when set, point_e keeps this 4-bit-per-pixel
// image of the screen (32768 bytes: pixel (x, y) in byte shadow_offset(x, y),
// even x in the high nibble) and read_point_e reads from it. The picture
// tools leave it null and use the BIOS pixel services.
extern uint8_t* shadow_image;
// The even rows first, 160 bytes a row, then the odd rows from byte 16000.
constexpr int shadow_offset(int x, int y) { return (y / 2) * 160 + x / 2 + (y & 1) * 16000; }

void point_c(int col, int row, int color, int orxor);
int read_point_c(int col, int row);
// EGA pixel write. With a shadow image, `orxor` is the graphics controller
// function (24 exclusive-or, 0 replace) and the pixel is also recorded in the
// shadow; without, it is the BIOS form (128 exclusive-or).
void point_e(int col, int row, int color, int orxor);
int read_point_e(int col, int row);
// Writes the EGA planes exactly as point_e does, leaving the shadow untouched.
void point_e_direct(int col, int row, int color, int orxor);

void point(int x, int y, int color, int orxor);
int read_point(int x, int y);
void line(int x1, int y1, int x2, int y2, int color, unsigned style, int orxor, int first_on);
void line_8box(int x1, int y1, int x2, int y2, int color, unsigned style, int orxor, int first_on,
               const uint8_t* pattern);
void draw_pattern(const uint8_t* pattern, int color, int x, int y, int orxor, int zero_on);

// The clip rectangle of draw_pattern, bounds included: the whole screen
// unless a program narrows it (the picture tools clip to their window).
struct clip_rect {
    int x0, y0, x1, y1;
};
extern clip_rect pattern_clip;

// draw_pattern with an explicit clip rectangle and pixel writer.
using pixel_writer = void (*)(int x, int y, int color, int orxor);
void draw_pattern_clipped(const uint8_t* pattern, int color, int x, int y, int orxor, int zero_on,
                          const clip_rect& clip, pixel_writer put);
// The line walk with an explicit plotter: called at every plotted position.
using line_plotter = void (*)(int x, int y, int color, int orxor, const uint8_t* pattern);
void line_walk(int x1, int y1, int x2, int y2, int color, unsigned style, int orxor, int first_on,
               const uint8_t* pattern, line_plotter plot);

// ---- the picture tools' window ----
// drawmode 0 edits a 16 x 16 picture at x 68..83, y 93..108; 1 a 32 x 32
// picture at x 60..91, y 85..116.
constexpr int SCREEN_BUF_BYTES = 1024;
extern int drawmode;
// The picture window, one colour number a byte, column by column.
extern uint8_t screen_buf[SCREEN_BUF_BYTES];
// Narrows draw_pattern's clip rectangle to the picture window.
void clip_patterns_to_window();
void save_screen();     // the window into screen_buf
void restore_screen();  // screen_buf back into the window
