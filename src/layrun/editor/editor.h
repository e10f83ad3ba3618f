#pragma once
#include <cstdint>
// The Create tools of the layout editor.

void layout_tool();   // Create > Layout: lays track pieces from a palette
void label_tool();    // Create > Label Switches: names switches a..z
void station_tool();  // Create > Stations: places station buildings
void text_tool();     // Create > Text: types captions onto the picture

// Draws the six cells of a station at the cursor; `mode` XOR_MODE is the
// blinking preview, 0 a placement, which also marks the freight cell in the grid.
void draw_station(const uint8_t bitmaps[6][8], int orientation, int colour, int mode);
