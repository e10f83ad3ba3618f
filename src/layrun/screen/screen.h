#pragma once
// layrun's additions to the screen library: the EGA plane buffers of the
// layout picture (the picture itself is layout.screen_image, layout_model.h),
// drawing that bypasses or respects the status column, save and restore of
// the graphics screen, the right-aligned number printer and the speaker.
#include "layrun/config/layout_model.h"

#include <cstdint>

// The status column: x STATUS_COLUMN_X .. 319 at the right of the graphics
// screen, where the tools show their panels and prompts and a run its
// counters; the picture the tools draw on is x 0 .. PICTURE_X_MAX. An 8 x 8
// pattern covers x - 4 .. x + 3 of its x, so the column's patterns stand at
// STATUS_CELL_X, and the cells of the picture at 8 col + 4 up to
// LAST_CELL_X.
constexpr int STATUS_COLUMN_X = 312;
constexpr int PICTURE_X_MAX = STATUS_COLUMN_X - 1;
constexpr int STATUS_CELL_X = STATUS_COLUMN_X + 4;
constexpr int LAST_CELL_X = STATUS_COLUMN_X - 4;

constexpr int PLANE_BUFFER_BYTES = 8192;

// An 8 x 8 pattern with every pixel set: a solid cell.
extern const uint8_t solid_pattern[8];

// The four EGA bit planes of the saved screen; null unless the display is EGA.
extern uint8_t* plane_buffers[4];

// Makes the library keep screen_image in EGA mode and draw in the configured
// display mode. Called once at start.
void screen_init();

// Allocates the four plane buffers (zero-filled) when missing; false when the
// memory cannot be had. Releases them again.
bool allocate_plane_buffers();
void release_plane_buffers();

void point_direct(int x, int y, int color, int orxor);
void line_direct(int x1, int y1, int x2, int y2, int color, unsigned style, int orxor, int first_on);
// draw_pattern clipped to the picture, x 0..PICTURE_X_MAX, y 0..199.
void draw_pattern_area(const uint8_t* pattern, int color, int x, int y, int orxor, int zero_on);
// Blanks the status column, y 1..199 (row 0 is not touched).
void clear_status_column();
// Prints the unsigned n right-aligned in 5 characters at the cursor.
void bios_putnum(unsigned n, int at);

void save_display(uint8_t* buffer);
void restore_display(const uint8_t* buffer);
void save_planes();
void restore_planes();
// Rebuilds the four plane buffers from the EGA screen_image.
void build_planes();
// Pixel (x, y) of the plane buffers becomes `colour` (each buffer that is
// there gets its bit of it).
void put_plane_pixel(int x, int y, int colour);

// One square-wave tone of 1193182 / divisor Hz, held for `duration_ms`.
void speaker_tone(unsigned divisor, int duration_ms);
