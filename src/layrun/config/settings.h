#pragma once
// The configuration of a run, read by every subsystem, and the 84-byte
// settings file "layrun.ini" that keeps it between runs. The start gives the
// settings their values (load_settings, startup.h): the file's, or the
// defaults.
#include "g2/g2.h"
#include "paths.h"

#include <cstdint>

extern uint8_t display_mode;     // MODE_CGA or MODE_EGA
extern uint8_t pointing_device;  // 0 = keyboard and keypad, 1 = mouse
extern uint8_t printer_type;     // 0 = Epson compatible, 1 = IBM compatible
extern uint8_t time_ratio;       // real seconds per simulated second, 4 and up
extern char data_path[DATA_PATH_BYTES];       // NUL-terminated data directory

// The mouse is the pointing device.
inline bool using_mouse() { return pointing_device == 1; }
// The display is EGA (16 colours), not CGA (4).
inline bool is_ega() { return display_mode == MODE_EGA; }
// The colours of the display: 16 on EGA, 4 on CGA.
inline int colour_count() { return is_ega() ? 16 : 4; }

constexpr int SETTINGS_FILE_BYTES = 84;
extern const char settings_file_name[];

// The defaults: CGA, keyboard, Epson, ratio 4, path "B:".
void apply_defaults();
// Reads the whole settings file into `bytes`; false when it is missing,
// short, or names a display, pointing device or printer out of range.
bool read_settings_file(uint8_t* bytes);
// Writes the settings to "layrun.ini"; -1 when written, 0 when the file could
// not be written (the old file is then kept).
int save_defaults();
