#pragma once
// The mouse of the window back end: host pointer motion and buttons fed to the
// emulated mouse driver in its coordinates (x 0..639, y 0..199 over the
// picture), motion also counted as mickeys, and the host's pointer made to
// show what the driver shows: its own arrow while the driver's pointer is
// hidden; in a graphics mode, while the driver shows its pointer, the
// driver's arrow at the picture's scale as the host's cursor, so that moving
// it draws no frame (where the host cannot take a cursor of its own, the
// arrow is drawn in the picture instead); in a text mode none, as the
// picture shows the driver's pointer cell. Used only by backend_window.cpp.
#include <SDL.h>

#include <cstdint>
#include <vector>

class window_picture;

class window_mouse {
public:
    ~window_mouse();
    // The window and its picture that the pointer moves over; `no_mouse`
    // when the program is to see no driver (the host pointer then always
    // shows); `host_arrow` false keeps the driver's arrow in the picture
    // (the driver's position is not the host pointer's: a script moves it).
    void attach(SDL_Window* window, const window_picture* picture, bool no_mouse, bool host_arrow);
    void moved(const SDL_MouseMotionEvent& m);
    void button(const SDL_MouseButtonEvent& b);
    // The driver was reset: it takes the host pointer's place when the
    // pointer is over the window, else it keeps its centre.
    void driver_reset();
    // The window lost the focus: no button stays held.
    void release_buttons();
    // Shows or hides the host pointer as the driver's pointer requires.
    void update_host_cursor();
    // True when the host's cursor shows the driver's arrow (the picture then
    // leaves it out), as the last update_host_cursor set it.
    bool arrow_is_host_cursor() const { return shown_ == DRIVER_ARROW; }

private:
    enum cursor { HOST_ARROW, NO_CURSOR, DRIVER_ARROW };
    void window_to_driver(int wx, int wy, int* x, int* y, double* per_x, double* per_y);
    // The driver's arrow as a host cursor at the picture's present scale,
    // made anew when that changed; false when the host cannot take one.
    bool arrow_ready();
    void show(cursor c);

    SDL_Window* window_ = nullptr;
    const window_picture* picture_ = nullptr;
    bool no_mouse_ = false;
    bool host_arrow_ = false;
    cursor shown_ = HOST_ARROW;
    SDL_Cursor* arrow_ = nullptr;
    int arrow_w_ = 0, arrow_h_ = 0;   // its size, or the size it could not be made at
};

// The driver's arrow at `fx` x `fy` window pixels per screen pixel: `w` x
// `h` ARGB pixels (black and white, clear elsewhere), tip at (0, 0).
void scaled_arrow(double fx, double fy, std::vector<uint32_t>* argb, int* w, int* h);
