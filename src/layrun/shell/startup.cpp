// Start-up: the settings from "layrun.ini" (or the defaults), the mouse
// check, the picture buffers and an empty layout; and the end of the program.
// A time ratio below 4 reads as 4; larger ratios are used as they are. The
// path always ends within its 80 bytes.
#include "startup.h"

#include "file_checks.h"
#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/settings.h"
#include "layrun/editor/erase.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "platform/keyboard.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>

namespace {

[[noreturn]] void out_of_memory() {
    setmode(MODE_TEXT);
    dos_write_stdout("Not enough memory for the EGA picture.\n");
    std::fprintf(stderr, "layrun: not enough memory for the EGA picture\n");
    platform_exit(1);
}

// Closing the window while the layout holds changes not saved: Y ends the
// program, N goes back to where the user was (the platform puts the screen
// back); any other key rings the bell.
bool ask_before_closing() {
    setmode(MODE_TEXT);
    makebox(11, 0, 78, 1, 0);
    xy_putstr(12, 1, "Layout not saved. Quit anyway <Y/N> ?", ATTR_NORMAL);
    for (;;) {
        const int key = egetcnb();
        if (key == 'Y' || key == 'y') return true;
        if (key == 'N' || key == 'n') return false;
        putcnb(BELL);
    }
}

}  // namespace

void load_settings() {
    // layrun's flavour of the shared library.
    io_layrun_flavour = true;
    setmode_step = mode_change_step;
    screen_init();
    std::memset(layout.screen_image, 0, sizeof layout.screen_image);
    release_plane_buffers();  // none at start; a restart in the tests leaves none behind
    layout.layout_name[0] = 0;
    uint8_t bytes[SETTINGS_FILE_BYTES];
    if (!read_settings_file(bytes)) {
        apply_defaults();
    } else {
        display_mode = bytes[0];
        pointing_device = bytes[1];
        printer_type = bytes[2];
        if (using_mouse()) startup_mouse_check();
        time_ratio = bytes[3] < 4 ? 4 : bytes[3];
        // The path field's last byte ends the path whatever the file says.
        bytes[SETTINGS_FILE_BYTES - 1] = 0;
        join_text(data_path, {reinterpret_cast<const char*>(bytes + 4)});
        if (is_ega() && !allocate_plane_buffers()) out_of_memory();
    }
    erase_layout();
    platform_file_check(check_data_file);
    platform_on_close(ask_before_closing);
}

void quit_program() {
    release_plane_buffers();
    setmode(MODE_TEXT);
    platform_exit(0);
}
