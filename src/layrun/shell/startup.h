#pragma once
// The start and the end of layrun.

// Reads the settings (or takes the defaults), runs the mouse check, sets up
// the picture buffers and empties the layout; from then on, closing the
// window while the layout has changes not saved asks first.
void load_settings();
// Leaves the screen in text mode 3 and ends the program.
[[noreturn]] void quit_program();
