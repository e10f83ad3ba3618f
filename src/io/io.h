#pragma once
// The keyboard half of the shared library.
//
// A key code is 1..255 for an ordinary key and 256 + scan code for an
// extended key (Up 328, Down 336, Left 331, Right 333, Home 327, End 335,
// PgUp 329, PgDn 337, Ins 338, Del 339, F1 315 .. F10 324).
#include <cstdint>

constexpr int KEY_ENTER = 13;
constexpr int KEY_ESC = 27;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_SPACE = 32;
constexpr int KEY_HOME = 327;
constexpr int KEY_UP = 328;
constexpr int KEY_PGUP = 329;
constexpr int KEY_LEFT = 331;
constexpr int KEY_RIGHT = 333;
constexpr int KEY_END = 335;
constexpr int KEY_DOWN = 336;
constexpr int KEY_PGDN = 337;

// layrun's flavour of the library: kbhit reports a waiting key as -1 and kbdi
// takes Esc as "cancelled" (-1). The picture tools leave it false.
extern bool io_layrun_flavour;

constexpr int BELL = 7;   // the console character that rings the bell

int getcnb();           // waits for one console byte, 0..255
void putcnb(int ch);    // direct console output; BELL rings the bell
int egetcnb();          // waits for a key and returns its key code, no echo
int egetchar(int startcol);
int egetstr(int startcol, char* strn, int strn_len);
int kbdi(int r, int c);
int kbhit();
