#pragma once
// The Microsoft-compatible mouse driver (interrupt 33h).
//
// Coordinates are driver coordinates: x 0..639, y 0..199 in every video mode.
// The driver counts presses and releases per button and the motion in mickeys
// since each counter was last read; reading a counter resets it. A driver
// call takes in host input but lets no program time pass: loops that wait for
// the mouse also poll the keyboard, which does.

// True when a mouse driver is installed (false with --no-mouse).
bool mouse_driver_present();

// One driver call: `ax` carries the function number in; the four words are
// updated as the driver returns them. Functions: 0 reset (AX = -1 and BX = 2
// buttons when present), 1 show pointer, 2 hide pointer, 3 position and
// buttons (BX buttons down, CX x, DX y), 5 press information and 6 release
// information for button BX (AX buttons down, BX count, CX/DX position at the
// last such event), 11 motion counters (CX horizontal, DX vertical mickeys),
// 12 event routine (CX mask, the routine given by mouse_set_event_routine),
// 15 mickeys per 8 pixels (CX horizontal, DX vertical). Without a driver the
// words are left unchanged.
void mouse_driver_call(int* ax, int* bx, int* cx, int* dx);

// The routine that function 12 installs: called at the program's input steps
// (its keyboard polls, its waits for a key and its pauses, never from inside
// a driver call) when the pointer has moved since the last call and the
// routine is installed with bit 0 of its mask. It receives the buttons down
// and the driver position, as the driver passes them in BX, CX and DX.
using mouse_event_routine = void (*)(int buttons, int x, int y);
void mouse_set_event_routine(int mask, mouse_event_routine routine);
