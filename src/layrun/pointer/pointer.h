#pragma once
// The pointing device: the mouse driver, the translation of mouse movement
// and clicks into key codes, and the keyboard-driven graphics cursor.
#include <cstdint>

constexpr int KEY_NONE = 251;  // nothing happened (the non-blocking mouse readers)

extern int16_t cursor_x;
extern int16_t cursor_y;
extern const uint8_t cursor_pattern[8];

// ---- the mouse driver ----
void mouse_call(int* m1, int* m2, int* m3, int* m4);
int mouse_reset();                        // -1 when a driver answers, else 0
void mouse_show();
void mouse_hide();
void mouse_set_ratio(int vertical, int horizontal);
void mouse_pos(int16_t* x, int16_t* y);   // x 0..319, y 0..199
int mouse_button_event();                 // -1 on a release since the last query or a button down
int mouse_click_key();                    // 32 left, 27 right, else KEY_NONE
int mouse_right_event();                  // -1 on a right release or any button down
int mouse_menu_key();                     // 13 on a button, arrows from motion in text mode
int mouse_buttons();                      // the buttons down now (bit 0 left, bit 1 right)

// The check at start when the settings name the mouse: without a driver it
// says so, waits for a key and falls back to the keyboard.
void startup_mouse_check();
// Run by setmode before every mode switch when the mouse is in use.
void mode_change_step(int mode);

// ---- key readers ----
void flush_mouse_buttons();
// With the mouse: waits until no button is down, then drops the button events
// and the motion counted so far. A click that ends a wait or chooses a menu
// item acts once: its release never reaches the screen that comes next, nor
// does the motion made on the screen before.
void wait_buttons_up();
int menu_key();
int tool_key();

// ---- the graphics cursor ----
void draw_cursor();   // exclusive-or, so drawing again removes it
void pointer_start();
void pointer_off();
void cursor_step(int dx, int dy, int step, int xmin, int xmax, int ymin, int ymax);
void cursor_cell(int* col, int* row);
void stamp_at_cursor(const uint8_t* bitmap, int zero_on, int colour);
// Moves the cursor to the mouse and onto the centre of the cell there.
void cursor_to_mouse_cell();
// Removes and shows the pointer: the keyboard cursor or the mouse pointer.
void pointer_hide();
void pointer_show();
// The tools' direction keys: Home, Up, PgUp, Left, Right, End, Down, PgDn.
// Returns false for any other key.
bool direction_of_key(int key, int* dx, int* dy);
// The digits as the keypad places them: 7 up-left, 8 up, 9 up-right, 4 left,
// 6 right, 1 down-left, 2 down, 3 down-right. False for any other key.
bool direction_of_digit(int key, int* dx, int* dy);
