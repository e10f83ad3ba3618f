#pragma once
// What every drawing tool does as it comes onto the layout picture and as
// it leaves it (Create > Layout, Label Switches, Stations, Paint, Color
// Fill, Text, the Library's placement, and a run's placement of the
// trains), and the colour column that Paint, Color Fill and Text share.
#include "g2/g2.h"

// Onto the picture: the display mode, the layout picture from screen_image,
// the tool's panel in the status column (`draw_panel`, when given), then the
// pointer: the mouse's shown, or the keyboard cursor drawn at its start.
void enter_picture(void (*draw_panel)() = nullptr);

// What a tool's way out does besides the steps every tool takes.
enum leave_step : unsigned {
    // The status column belongs to the picture and stays (the labels'
    // prompts, a station placed over it): it is not blanked.
    KEEP_STATUS_COLUMN = 1,
    // The tool has taken its pointer off the picture itself.
    POINTER_GONE = 2,
    // The button events are dropped once more after the mode change, so that
    // the click that left acts no further.
    FLUSH_BUTTONS = 4,
};

// Off the picture, to `mode` (the text screen of the menu bar, or the display
// mode for a screen of the tool's own, as the Library's gallery): the
// pointer off the picture, the tool's panel blanked from the status column,
// the picture kept in screen_image, the mode set; `steps` (leave_step bits)
// say what differs.
void leave_picture(unsigned steps = 0, int mode = MODE_TEXT);

// The colours of the display mode as solid swatches down the status column,
// drawn by exclusive-or at (STATUS_CELL_X, 8 i + 4).
void draw_colour_swatches();
// Space at the cursor in the colour column: true there, with `colour` the
// swatch's colour, or the bell below the last swatch; false on the picture.
bool swatch_at_cursor(int* colour);
