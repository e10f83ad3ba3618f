// Run > Auto: record a sequence, replay it once or for ever, and keep it in
// the data directory as NAME.ATO. A typed name that no file list could show
// again (NAME.ATO must be a DOS name) saves nothing, as a file that cannot be
// created does: no success message.
#include "auto_run.h"

#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/paths.h"
#include "layrun/config/settings.h"
#include "layrun/files/file_select.h"
#include "layrun/pointer/pointer.h"
#include "platform/dos_file.h"

#include <cstring>

namespace {

constexpr int ITEM_COUNT = 7;
const char* const auto_items[ITEM_COUNT] = {
    " Record Sequence     ", " Run Current Sequence", " Run Sequence Forever", " Save Sequence       ",
    " Load Sequence       ", " Delete Sequence     ", " Main Menu           ",
};
enum { ITEM_RECORD, ITEM_RUN_ONCE, ITEM_RUN_FOREVER, ITEM_SAVE, ITEM_LOAD, ITEM_DELETE, ITEM_MAIN_MENU };


void draw_item(int item, int attr) { xy_putstr(8 + 2 * item, 27, auto_items[item], attr); }

void no_sequence() {
    makebox(21, 27, 25, 2, 0);
    xy_putstr(22, 29, "No Sequence Loaded...", ATTR_REVERSE);
    putcnb(BELL);
    any_key_pause();
    clear_screen();
}

// A sequence file chosen for the sequence commands; true when one was
// chosen (file_chosen).
bool sequence_chosen(file_name_text& chosen, data_path_text& path) {
    clear_screen();
    chosen[0] = 0;
    choose_file(chosen, path, ".ATO");
    return file_chosen(chosen);
}

// The full name of the sequence file `file_name` (NAME.ATO) in the data
// directory `path`; false for a name that no list could show, or a path
// that does not fit.
bool sequence_path(char (&full)[FILE_PATH_BYTES], const char* path, const char* file_name) {
    return dos_name_fits(file_name) && data_file_path(full, path, file_name);
}

}  // namespace

void save_sequence(data_path_text& path, const auto_sequence& sequence) {
    clear_screen();
    makebox(4, 7, 58, 6, 0);
    char name[16];
    for (;;) {
        xy_putstr(6, 8, "Enter filename(do NOT append .ATO) to save as : ", ATTR_NORMAL);
        if (egetstr(56, name, 9) == 0) {
            clear_screen();
            return;
        }
        if (!(name[0] == 13 && name[1] == 0)) break;
    }
    file_name_text file_name;
    char full[FILE_PATH_BYTES];
    const bool named = join_text(file_name, {name, ".ATO"}) && sequence_path(full, path, file_name);
    xy_putstr(8, 8, "Saving auto sequence", ATTR_NORMAL);
    if (named && write_sequence(full, sequence) == -1) {
        makebox(21, 27, 25, 2, 0);
        xy_putstr(22, 28, "File saved successfully", ATTR_NORMAL);
        any_key_pause();
    }
    clear_screen();
}

int load_sequence(data_path_text& path, auto_sequence& sequence) {
    file_name_text chosen;
    int result = 0;
    if (sequence_chosen(chosen, path)) {
        makebox(6, 25, 30, 1, 0);
        char full[FILE_PATH_BYTES];
        const bool named = sequence_path(full, path, chosen);
        xy_putstr(7, 26, "Loading auto run sequence", ATTR_NORMAL);
        if (named && read_sequence(full, sequence) == -1) {
            makebox(21, 27, 25, 2, 0);
            xy_putstr(22, 28, "File loaded successfully", ATTR_NORMAL);
            any_key_pause();
            result = 1;
        }
    }
    clear_screen();
    return result;
}

void delete_sequence(data_path_text& path) {
    file_name_text chosen;
    if (sequence_chosen(chosen, path)) {
        char full[FILE_PATH_BYTES];
        const bool named = sequence_path(full, path, chosen);
        clear_screen();
        // The chosen file is there: one that cannot be deleted is said so.
        if (!named || dos_delete(full) != 0) {
            report_file_error();
        } else {
            makebox(21, 27, 25, 2, 0);
            xy_putstr(22, 34, "File Deleted", ATTR_NORMAL);
            any_key_pause();
        }
    }
    clear_screen();
}

void auto_menu(data_path_text& path) {
    static auto_sequence sequence;
    std::memset(&sequence, 0, sizeof sequence);
    bool present = false;
    int selected = 0;
    clear_screen();
    flush_mouse_buttons();
    for (bool leave = false; !leave;) {
        makebox(7, 25, 23, 14, 0);
        for (int i = 0; i < ITEM_COUNT; ++i) draw_item(i, i == selected ? ATTR_REVERSE : ATTR_NORMAL);
        flush_mouse_buttons();
        int key = 0;
        while (key != KEY_ENTER && key != KEY_ESC) {
            setcurs(1, 78, 0);
            key = menu_key();
            if (key == KEY_UP && selected != 0) {
                draw_item(selected, ATTR_NORMAL);
                draw_item(--selected, ATTR_REVERSE);
            } else if (key == KEY_DOWN && selected != ITEM_COUNT - 1) {
                draw_item(selected, ATTR_NORMAL);
                draw_item(++selected, ATTR_REVERSE);
            }
        }
        if (key == KEY_ESC) break;
        switch (selected) {
        case ITEM_RECORD:
            if (run_simulation(RUN_RECORD, sequence)) present = true;
            break;
        case ITEM_RUN_ONCE:
        case ITEM_RUN_FOREVER:
            if (present)
                run_simulation(selected == ITEM_RUN_ONCE ? RUN_REPLAY_ONCE : RUN_REPLAY_FOREVER, sequence);
            else
                no_sequence();
            break;
        case ITEM_SAVE: save_sequence(path, sequence); break;
        case ITEM_LOAD:
            if (load_sequence(path, sequence)) present = true;
            break;
        case ITEM_DELETE: delete_sequence(path); break;
        case ITEM_MAIN_MENU: leave = true; break;
        default: break;
        }
        wait_buttons_up();
    }
    flush_mouse_buttons();
}

void run_auto() { auto_menu(data_path); }
