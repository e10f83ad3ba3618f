// The settings and "layrun.ini".
//
// The file is 84 bytes: display mode, pointing device, printer type, time
// ratio (one byte each), then the data path padded with zero bytes to 80.
// A file that cannot be trusted as a whole is not used: when it is shorter
// than 84 bytes, names a display mode other than 5 or 13, or a pointing device
// or printer type other than 0 or 1, all the defaults apply instead.
#include "settings.h"

#include "platform/dos_file.h"

#include <cstring>

namespace {

// The defaults, which apply_defaults gives the settings.
constexpr uint8_t DEFAULT_DISPLAY_MODE = MODE_CGA;
constexpr uint8_t DEFAULT_POINTING_DEVICE = 0;   // the keyboard and keypad
constexpr uint8_t DEFAULT_PRINTER_TYPE = 0;      // Epson compatible
constexpr uint8_t DEFAULT_TIME_RATIO = 4;
constexpr char DEFAULT_DATA_PATH[] = "B:";

}  // namespace

// Zero until the start gives them the file's values or the defaults
// (load_settings).
uint8_t display_mode;
uint8_t pointing_device;
uint8_t printer_type;
uint8_t time_ratio;
char data_path[DATA_PATH_BYTES];

const char settings_file_name[] = "layrun.ini";

void apply_defaults() {
    display_mode = DEFAULT_DISPLAY_MODE;
    pointing_device = DEFAULT_POINTING_DEVICE;
    printer_type = DEFAULT_PRINTER_TYPE;
    time_ratio = DEFAULT_TIME_RATIO;
    join_text(data_path, {DEFAULT_DATA_PATH});
}

bool read_settings_file(uint8_t* bytes) {
    int f = dos_open(settings_file_name, "rb");
    if (f < 0) return false;
    size_t n = dos_read(f, bytes, SETTINGS_FILE_BYTES);
    dos_close(f);
    if (n != SETTINGS_FILE_BYTES) return false;
    if (bytes[0] != MODE_CGA && bytes[0] != MODE_EGA) return false;
    return bytes[1] <= 1 && bytes[2] <= 1;
}

int save_defaults() {
    int f = dos_open(settings_file_name, "wb");
    if (f < 0) return 0;
    uint8_t bytes[SETTINGS_FILE_BYTES] = {display_mode, pointing_device, printer_type, time_ratio};
    size_t len = std::strlen(data_path);
    std::memcpy(bytes + 4, data_path, len < DATA_PATH_BYTES - 1 ? len : DATA_PATH_BYTES - 1);
    dos_write(f, bytes, sizeof bytes);
    return dos_close(f) == 0 ? -1 : 0;
}
