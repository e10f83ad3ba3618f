#pragma once
// The settings of a run and the configuration file "layrun.ini".
#include <cstdint>

extern uint8_t display_mode;     // 5 = CGA, 13 = EGA
extern uint8_t pointing_device;  // 0 = keyboard and keypad, 1 = mouse
extern uint8_t printer_type;     // 0 = Epson compatible, 1 = IBM compatible
extern uint8_t time_ratio;       // real seconds per simulated second, 4 and up
extern char data_path[80];       // NUL-terminated data directory
extern char layout_name[13];     // the current layout's file name; empty when none

constexpr int SETTINGS_FILE_BYTES = 84;
extern const char settings_file_name[];

// Reads the settings (or takes the defaults), runs the mouse check, sets up
// the picture buffers and empties the layout.
void load_settings();
// Writes the settings to "layrun.ini"; -1 when written, 0 when the file could
// not be written (the old file is then kept).
int save_defaults();
// Leaves the screen in text mode 3 and ends the program.
[[noreturn]] void quit_program();
