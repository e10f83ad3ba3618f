// Start-up settings and "layrun.ini".
//
// The file is 84 bytes: display mode, pointing device, printer type, time
// ratio (one byte each), then the data path padded with zero bytes to 80.
// A file that cannot be trusted as a whole is not used: when it is shorter
// than 84 bytes, names a display mode other than 5 or 13, or a pointing device
// or printer type other than 0 or 1, all the defaults apply instead. A time
// ratio below 4 reads as 4; larger ratios are used as they are. The path
// always ends within its 80 bytes.
#include "settings.h"

#include "../../g2/g2.h"
#include "../../io/io.h"
#include "../../platform/dos_file.h"
#include "../../platform/keyboard.h"
#include "../../platform/platform.h"
#include "../editor/layout_model.h"
#include "../pointer/pointer.h"
#include "../screen/screen.h"

#include <cstdio>
#include <cstring>

uint8_t display_mode = 5;
uint8_t pointing_device = 0;
uint8_t printer_type = 0;
uint8_t time_ratio = 4;
char data_path[80] = "B:";
char layout_name[13] = "";

const char settings_file_name[] = "layrun.ini";

namespace {

void apply_defaults() {
    display_mode = 5;
    pointing_device = 0;
    printer_type = 0;
    time_ratio = 4;
    std::strcpy(data_path, "B:");
}

// Reads the whole file; false when it is missing, short or out of range.
bool read_settings_file(uint8_t* bytes) {
    int f = dos_open(settings_file_name, "rb");
    if (f < 0) return false;
    size_t n = dos_read(f, bytes, SETTINGS_FILE_BYTES);
    dos_close(f);
    if (n != SETTINGS_FILE_BYTES) return false;
    if (bytes[0] != 5 && bytes[0] != 13) return false;
    return bytes[1] <= 1 && bytes[2] <= 1;
}

[[noreturn]] void out_of_memory() {
    setmode(3);
    dos_write_stdout("Not enough memory for the EGA picture.\n");
    std::fprintf(stderr, "layrun: not enough memory for the EGA picture\n");
    platform_exit(1);
}

}  // namespace

void load_settings() {
    // layrun's flavour of the shared library.
    io_layrun_flavour = true;
    setmode_step = mode_change_step;
    screen_init();
    std::memset(screen_image, 0, sizeof screen_image);
    release_plane_buffers();  // none at start; a restart in the tests leaves none behind
    layout_name[0] = 0;
    uint8_t bytes[SETTINGS_FILE_BYTES];
    if (!read_settings_file(bytes)) {
        apply_defaults();
    } else {
        display_mode = bytes[0];
        pointing_device = bytes[1];
        printer_type = bytes[2];
        if (pointing_device == 1) startup_mouse_check();
        time_ratio = bytes[3] < 4 ? 4 : bytes[3];
        std::memcpy(data_path, bytes + 4, 80);
        data_path[79] = 0;
        if (display_mode == 13 && !allocate_plane_buffers()) out_of_memory();
    }
    erase_layout();
}

int save_defaults() {
    int f = dos_open(settings_file_name, "wb");
    if (f < 0) return 0;
    uint8_t bytes[SETTINGS_FILE_BYTES] = {display_mode, pointing_device, printer_type, time_ratio};
    size_t len = std::strlen(data_path);
    std::memcpy(bytes + 4, data_path, len < 79 ? len : 79);
    dos_write(f, bytes, sizeof bytes);
    return dos_close(f) == 0 ? -1 : 0;
}

void quit_program() {
    release_plane_buffers();
    setmode(3);
    platform_exit(0);
}
