// The mouse driver (interrupt 33h): the state that the back ends feed with
// host motion and buttons, and the driver functions the programs call.
#include "machine.h"
#include "machine_feed.h"
#include "mouse.h"

#include <algorithm>
#include <cmath>

namespace {

// A host pointer's travel as mickeys (machine_mouse_motion_host). The
// programs use mickeys only to steer their text-screen menus: a poll with at
// least 50 mickeys up or down, or 40 sideways, moves the highlight one item.
// Counted in proportion to the travel, a slow move would never reach that in
// one poll and a quick one would pass it in two or three; so the travel is
// counted in steps of one item, a text row's height up or down and a menu
// title's width (9 columns) sideways at sensitivity 100, and each step
// counts as enough mickeys for one item. A move of one item's height, slow
// or quick, then moves the highlight one item (and one faster than an item
// a poll, one item a poll). A move is counted from its start: what an
// earlier one left short of a step is dropped once the pointer has rested
// for MOVE_REST_MS.
constexpr double ROW_TRAVEL = 8;       // driver rows
constexpr double TITLE_TRAVEL = 72;    // driver columns
constexpr int ROW_STEP_MICKEYS = 64;
constexpr int TITLE_STEP_MICKEYS = 48;
constexpr int MICKEYS_MAX = 32767;     // the counters are 16-bit words
constexpr int MOVE_REST_MS = 250;

// The whole steps of `step` in `travel`, taken out of it, as `mickeys` each.
int travel_steps(double* travel, double step, int mickeys) {
    // A travel made of many small motions may fall short of a whole step
    // by a rounding's worth: a millionth of a step counts as none missing.
    const double steps = std::trunc(*travel / step + (*travel < 0 ? -1e-6 : 1e-6));
    *travel -= steps * step;
    return static_cast<int>(std::clamp(steps * mickeys, -1.0 * MICKEYS_MAX, 1.0 * MICKEYS_MAX));
}

struct mouse_state {
    int show_count = -1;      // pointer shown when 0
    int x = 320, y = 100;
    int buttons = 0;
    int told_buttons = 0;     // the buttons down as the program was last told of them
    int presses[2] = {0, 0};
    int releases[2] = {0, 0};
    int press_x[2] = {0, 0}, press_y[2] = {0, 0};
    int release_x[2] = {0, 0}, release_y[2] = {0, 0};
    int mickeys_x = 0, mickeys_y = 0;
    double frac_x = 0, frac_y = 0;
    double travel_x = 0, travel_y = 0;   // the host pointer's travel not yet counted, driver units
    int64_t travel_ms = -1;              // the time of its last motion
    int ratio_x = 8, ratio_y = 16;   // mickeys per 8 pixels
    int event_mask = 0;
    bool moved = false;       // the pointer moved since the event routine was last called
    mouse_event_routine routine = nullptr;
    bool in_use = false;
};
mouse_state mouse;

// The driver calls the event routine for pointer movement only while the
// program is at one of its input steps (its polls, its waits for a key, its
// pauses), never from inside a driver call, so that the routine never runs
// in the middle of the program's own drawing. Within an input step it is
// called at each movement, with the pointer where that movement put it; a
// movement while the routine runs is reported when it returns.
bool at_input_step = false;
bool in_event_routine = false;

// The buttons down are reported to the program (functions 3, 5 and 6), with
// `counted` presses or releases: news of them is input found.
void tell_buttons(bool counted) {
    if (!counted && mouse.buttons == mouse.told_buttons) return;
    mouse.told_buttons = mouse.buttons;
    machine_backend().input_found();
}

void call_event_routine() {
    while (mouse.moved && !in_event_routine) {
        mouse.moved = false;
        if (!mouse.routine || !(mouse.event_mask & 1)) return;
        in_event_routine = true;
        mouse.routine(mouse.buttons, mouse.x, mouse.y);
        in_event_routine = false;
    }
}

}  // namespace

void machine_mouse_start() {
    mouse = mouse_state{};
    at_input_step = false;
    in_event_routine = false;
}

namespace {

mouse_state kept_mouse;

}  // namespace

// What the buttons and the pointer are now stays: the host's mouse moved on.
void machine_mouse_keep() { kept_mouse = mouse; }

void machine_mouse_put_back() {
    const int buttons = mouse.buttons, x = mouse.x, y = mouse.y;
    mouse = kept_mouse;
    mouse.buttons = buttons;
    mouse.x = x;
    mouse.y = y;
}

void machine_mouse_at_input_step(bool at) { at_input_step = at; }

void machine_mouse_catch_up() { call_event_routine(); }

bool mouse_driver_present() { return !machine_options().no_mouse; }

void machine_mouse_set_position(int x, int y) {
    int nx = std::clamp(x, 0, 639);
    int ny = std::clamp(y, 0, 199);
    bool moved = nx != mouse.x || ny != mouse.y;
    mouse.x = nx;
    mouse.y = ny;
    if (!moved) return;
    mouse.moved = true;
    if (at_input_step) call_event_routine();
}

void machine_mouse_add_mickeys(int mx, int my) {
    mouse.mickeys_x = std::clamp(mouse.mickeys_x + mx, -MICKEYS_MAX, MICKEYS_MAX);
    mouse.mickeys_y = std::clamp(mouse.mickeys_y + my, -MICKEYS_MAX, MICKEYS_MAX);
}

void machine_mouse_motion_pixels(double dx, double dy) {
    mouse.frac_x += dx * mouse.ratio_x / 8.0;
    mouse.frac_y += dy * mouse.ratio_y / 8.0;
    int mx = static_cast<int>(mouse.frac_x);
    int my = static_cast<int>(mouse.frac_y);
    mouse.frac_x -= mx;
    mouse.frac_y -= my;
    machine_mouse_add_mickeys(mx, my);
}

void machine_mouse_motion_host(double dx, double dy) {
    const int64_t now = machine_backend().now_ms();
    if (now - mouse.travel_ms >= MOVE_REST_MS) mouse.travel_x = mouse.travel_y = 0;
    mouse.travel_ms = now;
    const double gain = machine_options().mouse_sensitivity / 100.0;
    mouse.travel_x += dx * gain;
    mouse.travel_y += dy * gain;
    machine_mouse_add_mickeys(travel_steps(&mouse.travel_x, TITLE_TRAVEL, TITLE_STEP_MICKEYS),
                              travel_steps(&mouse.travel_y, ROW_TRAVEL, ROW_STEP_MICKEYS));
}

void machine_mouse_button(int button, bool down) {
    if (button < 0 || button > 1) return;
    int bit = 1 << button;
    if (down == ((mouse.buttons & bit) != 0)) return;
    if (down) {
        mouse.buttons |= bit;
        ++mouse.presses[button];
        mouse.press_x[button] = mouse.x;
        mouse.press_y[button] = mouse.y;
    } else {
        mouse.buttons &= ~bit;
        ++mouse.releases[button];
        mouse.release_x[button] = mouse.x;
        mouse.release_y[button] = mouse.y;
    }
}

bool machine_mouse_pointer_visible() { return mouse.show_count >= 0; }
void machine_mouse_ratio(int* horizontal, int* vertical) {
    *horizontal = mouse.ratio_x;
    *vertical = mouse.ratio_y;
}
void machine_mouse_position(int* x, int* y) {
    *x = mouse.x;
    *y = mouse.y;
}
bool machine_mouse_in_use() { return mouse.in_use; }
int machine_mouse_buttons() { return mouse.buttons; }

void mouse_set_event_routine(int mask, mouse_event_routine routine) {
    mouse.event_mask = routine ? mask : 0;
    mouse.routine = mask ? routine : nullptr;
    mouse.moved = false;   // only movements after the routine is installed
}

void mouse_driver_call(int* ax, int* bx, int* cx, int* dx) {
    if (machine_options().no_mouse) return;
    // Give the back end the chance to bring in host motion and clicks first.
    machine_backend().wait(machine_backend().now_ms(), false);
    int function = *ax & 0xFFFF;
    // Functions 5 and 6 tell of the buttons only: a place the pointer moved
    // to is not looked at by them.
    if (function == 3 || function == 5 || function == 6 || function == 11) machine_backend().mouse_read(function == 3 || function == 11);
    switch (function) {
    case 0: {
        int buttons = mouse.buttons;
        mouse = mouse_state{};
        mouse.buttons = buttons;  // a button held through the reset stays down
        mouse.in_use = true;
        machine_backend().mouse_reset();
        *ax = -1;
        *bx = 2;
        break;
    }
    case 1:
        if (mouse.show_count < 0) ++mouse.show_count;
        break;
    case 2:
        --mouse.show_count;
        break;
    case 3:
        *bx = mouse.buttons;
        *cx = mouse.x;
        *dx = mouse.y;
        tell_buttons(false);
        break;
    case 5:
    case 6: {
        int b = *bx & 1;
        bool press = (*ax & 0xFFFF) == 5;
        *ax = mouse.buttons;
        int& count = press ? mouse.presses[b] : mouse.releases[b];
        *bx = count;
        *cx = press ? mouse.press_x[b] : mouse.release_x[b];
        *dx = press ? mouse.press_y[b] : mouse.release_y[b];
        tell_buttons(count > 0);
        count = 0;
        break;
    }
    case 11:
        *cx = static_cast<int16_t>(mouse.mickeys_x);
        *dx = static_cast<int16_t>(mouse.mickeys_y);
        mouse.mickeys_x = 0;
        mouse.mickeys_y = 0;
        break;
    case 15:
        if (*cx > 0) mouse.ratio_x = *cx;
        if (*dx > 0) mouse.ratio_y = *dx;
        break;
    default:
        break;
    }
}
