/*
 * Turns mouse activity and keystrokes into key codes and keeps the position of the graphics
 * cursor. Mouse requests go through mouse_call, which takes a function number and arguments in
 * four ints and returns results in the same four. The key readers ask using_mouse() first: without
 * a mouse they wait in egetcnb(), with one they poll and may return KEY_NONE. The keyboard cursor
 * is drawn by exclusive-or, so each drawing must be paired with a second one at the same cursor_x
 * and cursor_y before either changes.
 */
#include "pointer.h"

#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/settings.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

// The centre of cell column 20, row 12, by the rule of cursor_to_mouse_cell: 8 * 20 + 4 = 164 and
// 8 * 12 + 3 = 99.
int16_t cursor_x = 164;
int16_t cursor_y = 99;
const uint8_t cursor_pattern[8] = {0x00, 0x08, 0x00, 0x2A, 0x00, 0x08, 0x00, 0x00};

namespace {

// Function 5 or 6 for one button: true when it was pressed (released) since
// the last query or `down_bit` of the buttons now down is set.
bool button_query(int function, int button, int down_bit) {
    int m1 = function, m2 = button, m3 = 0, m4 = 0;
    mouse_call(&m1, &m2, &m3, &m4);
    // The count catches a click that began and ended between two polls. The button bit keeps the
    // answer true while the button is held, so one long press is reported repeatedly.
    return m2 >= 1 || (m1 & down_bit);
}

bool is_cursor_key(int key) {
    switch (key) {
    case 327: case 328: case 329: case 331: case 333: case 335: case 336: case 337: return true;
    default: return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- driver

void mouse_call(int* m1, int* m2, int* m3, int* m4) {
    int function = *m1;
    if (function == 0 && !mouse_driver_present()) {
        *m1 = 0;
        *m2 = 0xFFFF;
        return;
    }
    int ax = *m1, bx = *m2, cx = *m3, dx = *m4;
    mouse_driver_call(&ax, &bx, &cx, &dx);
    // Narrowing to 16 bits gives the results their sign: 0xFFFF becomes the -1 that mouse_reset
    // tests for, and motion up or left becomes negative. After other functions the caller's values
    // stay as they were.
    switch (function) {
    case 0: case 3: case 5: case 6: case 11:
        *m1 = static_cast<int16_t>(ax);
        *m2 = static_cast<int16_t>(bx);
        *m3 = static_cast<int16_t>(cx);
        *m4 = static_cast<int16_t>(dx);
        break;
    default: break;
    }
}

int mouse_reset() {
    int m1 = 0, m2 = 0, m3 = 0, m4 = 0;
    mouse_call(&m1, &m2, &m3, &m4);
    return m1 == -1 ? -1 : 0;
}

void mouse_show() {
    int m1 = 1, m2 = 0, m3 = 0, m4 = 0;
    mouse_call(&m1, &m2, &m3, &m4);
}

void mouse_hide() {
    int m1 = 2, m2 = 0, m3 = 0, m4 = 0;
    mouse_call(&m1, &m2, &m3, &m4);
}

void mouse_set_ratio(int vertical, int horizontal) {
    // The horizontal ratio travels in m3 and the vertical in m4, the reverse of the parameter
    // order.
    int m1 = 15, m2 = 0, m3 = horizontal, m4 = vertical;
    mouse_call(&m1, &m2, &m3, &m4);
}

// The driver's x has two steps to a pixel, so 639 becomes 319; y is taken unchanged.
void mouse_pos(int16_t* x, int16_t* y) {
    int m1 = 3, m2 = 0, m3 = 0, m4 = 0;
    mouse_call(&m1, &m2, &m3, &m4);
    *x = static_cast<int16_t>(m3 / 2);
    *y = static_cast<int16_t>(m4);
}

int mouse_button_event() {
    // A left event returns before the right button is queried, so a right release stays counted
    // for the next call.
    if (button_query(6, 0, 1)) return -1;
    if (button_query(6, 1, 2)) return -1;
    return 0;
}

int mouse_click_key() {
    if (button_query(5, 0, 1)) return 32;
    if (button_query(5, 1, 2)) return 27;
    return KEY_NONE;
}

int mouse_right_event() {
    int m1 = 6, m2 = 1, m3 = 0, m4 = 0;
    mouse_call(&m1, &m2, &m3, &m4);
    return (m2 >= 1 || m1 != 0) ? -1 : 0;
}

int mouse_menu_key() {
    int m1 = 11, m2 = 0, m3 = 0, m4 = 0;
    // Reading the motion clears the driver's counters, even when a button or a graphics mode then
    // decides the result. Vertical motion is tested first: h = 45, v = -60 gives 328, and the
    // sideways part is dropped.
    mouse_call(&m1, &m2, &m3, &m4);
    int h = static_cast<int16_t>(m3), v = static_cast<int16_t>(m4);
    if (mouse_button_event()) return 13;
    if (getmode() != MODE_TEXT) return KEY_NONE;
    if (v >= 50) return 336;
    if (v < -50) return 328;
    if (h >= 40) return 333;
    if (h < -40) return 331;
    return KEY_NONE;
}

void startup_mouse_check() {
    if (mouse_reset()) return;
    setmode(MODE_TEXT);
    dos_write_stdout("\n\n\n\n\n\n\nMicrosoft(R) compatible mouse not found \n");
    dos_write_stdout("You must use the keyboard\n");
    egetcnb();
    clear_screen();
    pointing_device = 0;
}

void mode_change_step(int mode) {
    if (!using_mouse()) return;
    if (mode == MODE_TEXT) {
        mouse_button_event();
        mouse_click_key();
    } else {
        mouse_set_ratio(32, 16);
    }
}

// ---------------------------------------------------------------- key readers

void flush_mouse_buttons() {
    if (!using_mouse()) return;
    // The results are ignored; the queries are made because they reset the release and press
    // counts.
    mouse_button_event();
    mouse_click_key();
}

int menu_key() {
    if (!using_mouse()) return egetcnb();
    // A waiting key goes before the mouse. With neither, the result is KEY_NONE, so callers have
    // to loop.
    if (kbhit()) return egetcnb();
    int key = mouse_menu_key();
    // A click chooses once: what it chose starts only when the button is up.
    if (key == KEY_ENTER) wait_buttons_up();
    return key;
}

int mouse_buttons() {
    int m1 = 3, m2 = 0, m3 = 0, m4 = 0;
    mouse_call(&m1, &m2, &m3, &m4);
    return m2;
}

void wait_buttons_up() {
    if (!using_mouse()) return;
    while (mouse_buttons() != 0) kbhit();
    // This has to follow the wait: flushed earlier, the release still to come would be counted and
    // read as another Enter.
    flush_mouse_buttons();
    // Motion made on the screen before must not steer the next one either.
    int m1 = 11, m2 = 0, m3 = 0, m4 = 0;
    mouse_call(&m1, &m2, &m3, &m4);
}

int tool_key() {
    if (!using_mouse()) return egetcnb();
    if (kbhit()) {
        int key = egetcnb();
        // With the mouse in use, digits and direction keys are read and swallowed, so they neither
        // move anything nor stay in the queue.
        if ((key >= '0' && key <= '9') || is_cursor_key(key)) return KEY_NONE;
        return key;
    }
    return mouse_click_key();
}

// ---------------------------------------------------------------- cursor

void draw_cursor() { draw_pattern(cursor_pattern, 3, cursor_x, cursor_y, XOR_MODE, 0); }

void pointer_start() {
    if (using_mouse()) {
        mouse_reset();
        // The driver's reset leaves the pointer hidden, so showing it must come second.
        mouse_show();
    } else {
        cursor_x = 164;
        cursor_y = 99;
        draw_cursor();
    }
}

// For the keyboard cursor, hiding and showing are the same toggle, so the calls must alternate; a
// second hide would paint the cursor again.
void pointer_off() {
    if (using_mouse())
        mouse_hide();
    else
        draw_cursor();
}

void pointer_hide() { pointer_off(); }

void pointer_show() {
    if (using_mouse())
        mouse_show();
    else
        draw_cursor();
}

// Expects the cursor to be on the screen: the first drawing removes it at the old place, the last
// shows it at the new one. Limits are applied after the step, so from 164 a step of 8 with xmax
// 170 ends at 170, not 172.
void cursor_step(int dx, int dy, int step, int xmin, int xmax, int ymin, int ymax) {
    draw_cursor();
    int x = cursor_x + step * dx;
    if (x < xmin)
        x = xmin;
    else if (x > xmax)
        x = xmax;
    int y = cursor_y + step * dy;
    if (y < ymin)
        y = ymin;
    else if (y > ymax)
        y = ymax;
    cursor_x = static_cast<int16_t>(x);
    cursor_y = static_cast<int16_t>(y);
    draw_cursor();
}

void cursor_cell(int* col, int* row) {
    *col = cursor_x / 8;
    *row = cursor_y / 8;
}

void stamp_at_cursor(const uint8_t* bitmap, int zero_on, int colour) {
    draw_pattern(bitmap, colour, cursor_x, cursor_y, 0, zero_on);
}

// Snaps to the cell: a mouse at (170, 50) puts the cursor at (172, 51). Nothing is erased or drawn
// here, so a keyboard cursor still showing would be left behind.
void cursor_to_mouse_cell() {
    mouse_pos(&cursor_x, &cursor_y);
    cursor_x = static_cast<int16_t>((cursor_x / 8) * 8 + 4);
    cursor_y = static_cast<int16_t>((cursor_y / 8) * 8 + 3);
}

// Rows count downwards, so up is dy = -1. For other keys dx and dy are left unset.
bool direction_of_key(int key, int* dx, int* dy) {
    switch (key) {
    case KEY_HOME: *dx = -1; *dy = -1; return true;
    case KEY_UP: *dx = 0; *dy = -1; return true;
    case KEY_PGUP: *dx = 1; *dy = -1; return true;
    case KEY_LEFT: *dx = -1; *dy = 0; return true;
    case KEY_RIGHT: *dx = 1; *dy = 0; return true;
    case KEY_END: *dx = -1; *dy = 1; return true;
    case KEY_DOWN: *dx = 0; *dy = 1; return true;
    case KEY_PGDN: *dx = 1; *dy = 1; return true;
    default: return false;
    }
}

bool direction_of_digit(int key, int* dx, int* dy) {
    switch (key) {
    case '7': *dx = -1; *dy = -1; return true;
    case '8': *dx = 0; *dy = -1; return true;
    case '9': *dx = 1; *dy = -1; return true;
    case '4': *dx = -1; *dy = 0; return true;
    case '6': *dx = 1; *dy = 0; return true;
    case '1': *dx = -1; *dy = 1; return true;
    case '2': *dx = 0; *dy = 1; return true;
    case '3': *dx = 1; *dy = 1; return true;
    default: return false;
    }
}
