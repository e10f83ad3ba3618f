// File > Default: Path, Display, Pointing Device, Printer, Time Ratio and
// Save Defaults. Changes act at once and last for the run; Save Defaults
// writes them to "layrun.ini" for the next one.
#include "defaults.h"

#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/settings.h"
#include "layrun/editor/erase.h"
#include "layrun/files/file_select.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"

#include <cstring>

namespace {

constexpr int ITEM_COUNT = 6;
const char* const settings_items[ITEM_COUNT] = {
    " Path            ", " Display         ", " Pointing Device ",
    " Printer         ", " Time Ratio      ", " Save Defaults   ",
};
enum { ITEM_PATH, ITEM_DISPLAY, ITEM_POINTING, ITEM_PRINTER, ITEM_RATIO, ITEM_SAVE };

// A two-way choice: its two entries and the values they stand for.
struct choice {
    const char* entries[2];
    int values[2];
};
const choice display_choice = {{" 4 Color (CGA)         ", " 16 Color (EGA)        "}, {MODE_CGA, MODE_EGA}};
const choice pointing_choice = {{" Numeric Keypad        ", " Microsoft Mouse       "}, {0, 1}};
const choice printer_choice = {{" Epson Compatible      ", " IBM Compatible        "}, {0, 1}};

void blank(int row, int col, int width) {
    setcurs(row, col, 0);
    for (int i = 0; i < width; ++i) bios_putch(' ', ATTR_NORMAL);
}

// Up and Down between the entries `first`..`last` written at rows
// `row0` + 2 i; the highlighted one in reverse video. Returns the entry
// chosen with Enter, or -1 for Esc.
int pick(const char* const* texts, int count, int row0, int start) {
    int at = start;
    for (int i = 0; i < count; ++i) xy_putstr(row0 + 2 * i, 31, texts[i], i == at ? ATTR_REVERSE : ATTR_NORMAL);
    flush_mouse_buttons();
    for (;;) {
        setcurs(1, 78, 0);
        const int key = menu_key();
        if ((key == KEY_UP && at > 0) || (key == KEY_DOWN && at < count - 1)) {
            xy_putstr(row0 + 2 * at, 31, texts[at], ATTR_NORMAL);
            at += key == KEY_UP ? -1 : 1;
            xy_putstr(row0 + 2 * at, 31, texts[at], ATTR_REVERSE);
        } else if (key == KEY_ENTER) {
            return at;
        } else if (key == KEY_ESC) {
            return -1;
        }
    }
}

// The display change: the layout is erased, with the user's leave, and the
// EGA picture buffers come or go with the mode.
int change_display(int wanted) {
    blank(10, 31, 23);
    blank(12, 31, 23);
    makebox(11, 0, 78, 1, 0);
    xy_putstr(12, 1, "WARNING!!! Changing screen modes erases current screen. Continue <Y/N>?", ATTR_NORMAL);
    const int key = egetcnb();
    if (key != 'Y' && key != 'y') return display_mode;
    erase_layout();
    if (wanted == MODE_CGA) {
        release_plane_buffers();
    } else if (!plane_buffers[0] && !allocate_plane_buffers()) {
        // Without memory for the EGA picture the display stays as it was.
        clear_screen();
        makebox(11, 0, 78, 1, 0);
        xy_putstr(12, 1, "Not enough memory for 16 colours: the display stays at 4 colours.", ATTR_REVERSE);
        putcnb(BELL);
        egetcnb();
        return display_mode;
    }
    return wanted;
}

int choose(const choice& c, int current) {
    const int start = current == c.values[1] ? 1 : 0;
    const int entry = pick(c.entries, 2, 10, start);
    int result = current;
    if (entry >= 0) {
        result = c.values[entry];
        if (&c == &pointing_choice && result == 1 && !mouse_reset()) result = 0;
        if (&c == &display_choice && result != current) result = change_display(result);
    }
    flush_mouse_buttons();
    return result;
}

int ask_time_ratio() {
    clear_screen();
    for (;;) {
        xy_putstr(12, 15, "Rate of real seconds to simulated seconds<4-10> : ", ATTR_NORMAL);
        const int value = kbdi(12, 65);
        if (value == -1) return time_ratio;
        if (value >= 4 && value <= 10) return value;
    }
}

}  // namespace

void settings_menu(data_path_text& path) {
    const int item = pick(settings_items, ITEM_COUNT, 10, 0);
    if (item < 0) return;
    for (int i = 0; i < ITEM_COUNT; ++i) blank(10 + 2 * i, 31, 17);
    switch (item) {
    case ITEM_PATH: enter_data_path(path); break;
    case ITEM_DISPLAY: display_mode = static_cast<uint8_t>(choose(display_choice, display_mode)); break;
    case ITEM_POINTING: pointing_device = static_cast<uint8_t>(choose(pointing_choice, pointing_device)); break;
    case ITEM_PRINTER: printer_type = static_cast<uint8_t>(choose(printer_choice, printer_type)); break;
    case ITEM_RATIO: time_ratio = static_cast<uint8_t>(ask_time_ratio()); break;
    case ITEM_SAVE:
        // The old file stays whole when the new one cannot be written.
        if (!save_defaults()) report_file_error();
        break;
    default: break;
    }
}

void file_default() { settings_menu(data_path); }
