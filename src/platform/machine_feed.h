#pragma once
// The machine as the back ends feed it (internal to the platform layer):
// host keys into the keyboard buffer, host motion and buttons into the
// mouse driver, the user's close; and the driver's state they draw the
// pointer from. The parts keep the state (keyboard.cpp, mouse.cpp, start.cpp).

// A key code (1..255 ordinary, 256 + scan code extended) enters the keyboard buffer.
void machine_push_key(int code);
bool machine_key_waiting();
// Mouse: the driver position, in driver coordinates, set from the host.
void machine_mouse_set_position(int x, int y);
// Mouse: motion in mickeys (already at the driver's current ratio).
void machine_mouse_add_mickeys(int mx, int my);
// Mouse: converts a motion in driver pixels into mickeys at the current ratio
// (keeping fractions) and adds it.
void machine_mouse_motion_pixels(double dx, double dy);
// Mouse: the host pointer's motion over the picture, in driver coordinates,
// counted as mickeys at the mouse sensitivity. A host has no mouse on a desk
// to count: the window and the page count the pointer's travel in steps of
// one menu item (a text row, a menu title), each enough mickeys to move a
// menu's highlight one item, at sensitivity 100 (mouse.cpp).
void machine_mouse_motion_host(double dx, double dy);
// Mouse: button 0 (left) or 1 (right) goes down or up; counted once per change.
void machine_mouse_button(int button, bool down);
// Mouse: state the back ends draw from.
bool machine_mouse_pointer_visible();
void machine_mouse_ratio(int* horizontal, int* vertical);  // mickeys per 8 pixels
void machine_mouse_position(int* x, int* y);
bool machine_mouse_in_use();   // reset at least once since start
int machine_mouse_buttons();   // bit 0 left, bit 1 right

// The user asks to close the window: ends the program, or asks it first
// (platform_on_close) and goes on when it says so. Called by the back ends
// at an input step, and by the script player for `close`.
void machine_close_requested();
