#pragma once
// Create > Paint and Create > Color Fill: brushes, lines, box clears and
// fills on the layout picture (never the layout model).
#include <cstdint>

// The brush in use, its colour, and where it was last applied. The brush and
// the colour are set afresh at every start of the paint tool; the last
// point carries over from one use to the next.
extern uint8_t paint_brush[8];
extern uint8_t paint_colour;
extern int16_t paint_last[2];

void paint_tool();
void fill_tool();

// Brush `n` (0 for a .. 25 for z) becomes the brush in use.
void load_brush(int n);
// The brush at the cursor (with the mouse: at the pointer), in the paint
// colour, clear bits transparent; the cursor becomes the last point.
void brush_stamp();
// The brush along a line from the last point to the cursor in `style`
// (65535 solid, 21845 and 32896 dotted); the cursor becomes the last point.
void brush_line(unsigned style);
// The mouse driver's event routine while the pen is down: the brush where
// the pointer is now, kept out of the status column.
void paint_mouse_handler(int buttons, int x, int y);

// The fill of Color Fill at (x, y): the rows through column x whose pixel in
// that column has the colour found at (x, y), each filled in the run of that
// colour around the column, upwards from y, then downwards.
void fill_at(int x, int y, int colour);
