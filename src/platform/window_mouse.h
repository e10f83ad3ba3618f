#pragma once
// The mouse of the window back end: host pointer motion and buttons fed to the
// emulated mouse driver in its coordinates (x 0..639, y 0..199 over the
// picture), motion also counted as mickeys, and the host's own pointer hidden
// while the driver's pointer is shown in the picture. Used only by
// backend_window.cpp.
#include <SDL.h>

class window_picture;

class window_mouse {
public:
    // The window and its picture that the pointer moves over; `no_mouse`
    // when the program is to see no driver (the host pointer then always shows).
    void attach(SDL_Window* window, const window_picture* picture, bool no_mouse);
    void moved(const SDL_MouseMotionEvent& m);
    void button(const SDL_MouseButtonEvent& b);
    // The driver was reset: it takes the host pointer's place when the
    // pointer is over the window, else it keeps its centre.
    void driver_reset();
    // The window lost the focus: no button stays held.
    void release_buttons();
    // Shows or hides the host pointer as the driver's pointer requires.
    void update_host_cursor();

private:
    void window_to_driver(int wx, int wy, int* x, int* y, double* per_x, double* per_y);

    SDL_Window* window_ = nullptr;
    const window_picture* picture_ = nullptr;
    bool no_mouse_ = false;
    bool host_cursor_hidden_ = false;
};
