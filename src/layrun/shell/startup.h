#pragma once
// The start and the end of layrun.

// Reads the settings (or takes the defaults), runs the mouse check, sets up
// the picture buffers and empties the layout.
void load_settings();
// Leaves the screen in text mode 3 and ends the program.
[[noreturn]] void quit_program();
