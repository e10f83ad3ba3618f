#pragma once
// The displayed screen as host pixels (internal to the platform layer):
// rendering of the emulated video memory, with the window's overlays, and
// the scaling of a rendered screen to a picture of 4:3 for the window, the
// dumps and the recordings.
#include "picture_changes.h"

#include <cstdint>
#include <vector>

// The most pixels a rendered screen has: text mode's 640 x 200.
constexpr int MAX_SCREEN_PIXELS = 640 * 200;

// Rendering of the displayed screen into 0x00RRGGBB pixels. Text mode is
// 640 x 200 (80 x 25 cells of 8 x 8), graphics modes 320 x 200. `out` must
// hold MAX_SCREEN_PIXELS values. The overlays are for the window: the text
// cursor (when `cursor_on`) and the driver's pointer (when visible and
// `pointer`).
struct render_overlay {
    bool cursor_on = false;
    bool pointer = false;
    bool graphics_pointer = true;   // false: a graphics mode's pointer is the host's cursor, not drawn
};
// The driver's pointer in graphics modes: an arrow of POINTER_ARROW_ROWS
// rows of at most 10 pixels, '1' its black edge, '2' white, '.' clear, its
// tip (row 0, column 0) at the driver's position.
constexpr int POINTER_ARROW_ROWS = 16;
extern const char* const pointer_arrow[POINTER_ARROW_ROWS];
// With `rows` (SCREEN_ROWS entries), only the rows set are rendered; the
// others of `out` are left as they are (the overlays are drawn in any case).
void render_screen(uint32_t* out, int* width, int* height, const render_overlay& overlay,
                   const uint8_t* rows = nullptr);

// A rendered screen (`w` x `h`, as render_screen gives it) as a picture of
// PICTURE_4_3_W x PICTURE_4_3_H, the proportions of a PC monitor: nearest
// neighbour, so that every pixel stays sharp (a graphics pixel is 2 wide, a
// text pixel 1, and a row 2 or 3 high).
constexpr int PICTURE_4_3_W = 640;
constexpr int PICTURE_4_3_H = 480;
void picture_4_3(const uint32_t* screen, int w, int h, std::vector<uint32_t>* out);
// The box `box` of that picture alone, row by row into `out` (box.w x box.h
// values), for a picture that changed in part (a recording's frame).
void picture_4_3_part(const uint32_t* screen, int w, int h, const picture_box& box, uint32_t* out);
// The box of the picture that shows the box `screen_box` of a rendered
// screen of `w` x `h` pixels, and no other pixels.
picture_box picture_4_3_box_of(int w, int h, const picture_box& screen_box);
