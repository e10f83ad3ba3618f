// The layout files NAME.LYT and NAME.SCR, the title picture, and the File
// menu's Save, Load and Delete, on the bytes of layout_codec.
//
// A file that cannot be opened is treated as one that cannot be read or
// written. Writes go through the platform's safe writer, so a failed save
// keeps the previous file whole; a failure is reported as "Unable to process
// file" either way.
//
// File > Save keeps the pair together: NAME.LYT and NAME.SCR are both
// written and flushed before either takes its place, and then they take
// their places as a pair (dos_close_pair): a failure, or the program killed
// at any moment, leaves the old pair or the new one, never one file of each.
// The pair's name is the typed name (or the loaded one up to its dot) with
// the extensions .LYT and .SCR, whatever the data path holds; a name that no
// file list could show again is refused like a file that cannot be created.
#include "layout_file.h"

#include "file_select.h"
#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/paths.h"
#include "layrun/config/settings.h"
#include "layrun/screen/screen.h"
#include "platform/dos_file.h"

#include <cstring>

const char title_file_name[] = "layrun.ttl";

namespace {

constexpr int BASE_NAME_CHARS = 8;

// The bytes of a picture file, written or read.
uint8_t image_file_bytes[IMAGE_FILE_BYTES];


// Creates `path` with `count` bytes, flushed to the disk but not yet in the
// old file's place: the handle for dos_close (or dos_close_pair) to put it
// there, or -1 after "Unable to process file" (and then the old file is as it
// was).
int write_pending_file(const char* path, const uint8_t* bytes, size_t count) {
    int f = dos_open(path, "wb");
    if (f >= 0 && dos_write(f, bytes, count) == count && dos_flush(f) == 0) return f;
    if (f >= 0) dos_abandon(f);
    report_file_error();
    return -1;
}

// Puts a file of write_pending_file in place: -1, or 0 after "Unable to
// process file".
int close_reported(int f) {
    if (dos_close(f) == 0) return -1;
    report_file_error();
    return 0;
}

void clear_model(layout_state& doc) {
    std::memset(doc.track_grid, CELL_EMPTY, sizeof doc.track_grid);
    std::memset(doc.switch_pos, LETTER_UNUSED, sizeof doc.switch_pos);
    std::memset(doc.label_pos, LETTER_UNUSED, sizeof doc.label_pos);
}

// The name of a layout's pair without its extension: the name up to its
// first dot, at most 8 characters ("DEMO.LYT" and "DEMO" give "DEMO").
void base_name(char (&base)[BASE_NAME_CHARS + 1], const char* name) {
    int n = 0;
    for (; n < BASE_NAME_CHARS && name[n] && name[n] != '.'; ++n) base[n] = name[n];
    base[n] = 0;
}

// The full names of the pair of the layout `name` in the data directory
// `path`: false when the name is not one a file list can show (dos_name_fits)
// or the path does not fit.
bool pair_paths(char (&lyt)[FILE_PATH_BYTES], char (&scr)[FILE_PATH_BYTES], const char* path, const char* name) {
    char base[BASE_NAME_CHARS + 1];
    base_name(base, name);
    char file_name[FILE_NAME_BYTES];
    return join_text(file_name, {base, ".LYT"}) && dos_name_fits(file_name) &&
           data_file_path(lyt, path, base, ".LYT") && data_file_path(scr, path, base, ".SCR");
}

// Save's question for the name of the pair: the old name `name`, when there
// is one and the user keeps it, or the name typed (up to a dot, at most 8
// characters), which becomes `name`. False for Esc.
bool ask_layout_name(file_name_text& name) {
    makebox(4, 7, 58, 6, 0);
    bool ask = true;
    if (name[0] != 0) {
        setcurs(5, 20, 0);
        bios_putstr("Use old layout file name ", ATTR_NORMAL);
        bios_putstr(name, ATTR_REVERSE);
        bios_putstr(" <y/n> ?", ATTR_NORMAL);
        int key = egetchar(35);
        if (key == KEY_ESC) return false;
        ask = key != 'y' && key != 'Y';
    }
    while (ask) {
        char typed[16];
        xy_putstr(6, 8, "Enter filename(do NOT append .LYT) to save as : ", ATTR_NORMAL);
        if (egetstr(56, typed, 9) == 0) return false;
        if (typed[0] == KEY_ENTER && typed[1] == 0) continue;
        for (int i = 0; i < 8 && typed[i]; ++i)
            if (typed[i] == '.') typed[i] = 0;
        typed[8] = 0;
        join_text(name, {typed});
        ask = false;
    }
    return true;
}

// A layout file chosen for the layout commands, on a cleared screen; true
// when one was chosen (file_chosen).
bool layout_chosen(file_name_text& chosen, data_path_text& path) {
    clear_screen();
    chosen[0] = 0;
    choose_file(chosen, path, ".LYT");
    clear_screen();
    return file_chosen(chosen);
}

}  // namespace

// ---------------------------------------------------------------- the files

int write_layout_file(const char* path, const layout_state& doc) {
    uint8_t bytes[LAYOUT_FILE_BYTES];
    encode_layout(bytes, doc.track_grid, doc.switch_pos, doc.label_pos);
    int f = write_pending_file(path, bytes, sizeof bytes);
    return f < 0 ? 0 : close_reported(f);
}

int read_layout_file(const char* path, layout_state& doc) {
    uint8_t bytes[LAYOUT_FILE_BYTES];
    size_t n = 0;
    int f = dos_open(path, "rb");
    if (f >= 0) {
        n = dos_read(f, bytes, sizeof bytes);
        dos_close(f);
    }
    if (!decode_layout(bytes, n, doc.track_grid, doc.switch_pos, doc.label_pos)) {
        report_file_error();
        clear_model(doc);
        return 0;
    }
    return -1;
}

int write_image_file(const char* path, const uint8_t* image) {
    encode_image(image_file_bytes, image);
    int f = write_pending_file(path, image_file_bytes, sizeof image_file_bytes);
    return f < 0 ? 0 : close_reported(f);
}

int read_image_file(const char* path, uint8_t* image, bool quiet_if_missing) {
    std::memset(image, 0, SCREEN_IMAGE_BYTES);
    int f = dos_open(path, "rb");
    if (f < 0) {
        if (!quiet_if_missing) report_file_error();
        return 0;
    }
    // The first byte alone: a file that does not start as a picture is
    // refused quietly, and not read on; a read that fails there is a file
    // that cannot be read.
    const int first = dos_getc(f);
    if (first != IMAGE_FIRST_BYTE) {
        if (dos_close(f) != 0) report_file_error();
        return 0;
    }
    image_file_bytes[0] = IMAGE_FIRST_BYTE;
    const size_t n = 1 + dos_read(f, image_file_bytes + 1, sizeof image_file_bytes - 1);
    dos_close(f);
    if (!decode_image(image_file_bytes, n, image)) {
        report_file_error();
        return 0;
    }
    if (is_ega()) build_planes();
    return -1;
}

// ---------------------------------------------------------------- File menu

int write_layout_pair(const char* path, const layout_state& doc) {
    char lyt_path[FILE_PATH_BYTES], scr_path[FILE_PATH_BYTES];
    const bool named = pair_paths(lyt_path, scr_path, path, doc.layout_name);
    xy_putstr(8, 8, "Saving track layout", ATTR_NORMAL);
    xy_putstr(9, 8, "Saving switches", ATTR_NORMAL);
    uint8_t lyt_bytes[LAYOUT_FILE_BYTES];
    encode_layout(lyt_bytes, doc.track_grid, doc.switch_pos, doc.label_pos);
    // A name that no list could show again fails as a file that cannot be
    // created does.
    const int lyt = named ? write_pending_file(lyt_path, lyt_bytes, sizeof lyt_bytes) : -1;
    if (lyt < 0) {
        if (!named) report_file_error();
        return 0;
    }
    xy_putstr(10, 8, "Saving layout image", ATTR_NORMAL);
    encode_image(image_file_bytes, doc.screen_image);
    const int scr = write_pending_file(scr_path, image_file_bytes, sizeof image_file_bytes);
    if (scr < 0) {
        dos_abandon(lyt);
        return 0;
    }
    // NAME.SCR's rename comes first, NAME.LYT's last.
    if (dos_close_pair(scr, lyt) != 0) {
        report_file_error();
        return 0;
    }
    layout_kept();
    return -1;
}

void save_layout(data_path_text& path, layout_state& doc) {
    clear_screen();
    if (ask_layout_name(doc.layout_name) && write_layout_pair(path, doc)) {
        makebox(21, 27, 25, 2, 0);
        xy_putstr(22, 28, "File saved successfully", ATTR_NORMAL);
        any_key_pause();
    }
    clear_screen();
}

void load_layout(data_path_text& path, layout_state& doc) {
    file_name_text chosen;
    if (!layout_chosen(chosen, path)) return;
    // From here the layout in memory gives way, to the file or, when that
    // cannot be read, to an empty one.
    layout_replaced();
    join_text(doc.layout_name, {chosen});
    makebox(6, 28, 22, 3, 0);
    // The list shows only names that fit, so the paths always do; a path
    // left empty would simply not open.
    char lyt_path[FILE_PATH_BYTES], scr_path[FILE_PATH_BYTES];
    pair_paths(lyt_path, scr_path, path, chosen);
    xy_putstr(7, 29, "Loading track layout", ATTR_NORMAL);
    xy_putstr(8, 29, "Loading switches", ATTR_NORMAL);
    if (!read_layout_file(lyt_path, doc)) {
        clear_screen();
        return;
    }
    xy_putstr(9, 29, "Loading track image", ATTR_NORMAL);
    if (read_image_file(scr_path, doc.screen_image)) {
        layout_kept();
        makebox(21, 27, 25, 2, 0);
        xy_putstr(22, 28, "File loaded successfully", ATTR_NORMAL);
        any_key_pause();
    }
    clear_screen();
}

void delete_layout(data_path_text& path) {
    file_name_text chosen;
    if (!layout_chosen(chosen, path)) return;
    char lyt_path[FILE_PATH_BYTES], scr_path[FILE_PATH_BYTES];
    pair_paths(lyt_path, scr_path, path, chosen);
    // The chosen NAME.LYT is there: when it cannot be deleted the user is
    // told, and its picture stays with it. A missing NAME.SCR is no error.
    if (dos_delete(lyt_path) != 0) {
        clear_screen();
        report_file_error();
        clear_screen();
        return;
    }
    dos_delete(scr_path);
    clear_screen();
    makebox(21, 27, 25, 2, 0);
    xy_putstr(22, 34, "Files Deleted", ATTR_NORMAL);
    any_key_pause();
    clear_screen();
}

void file_save() { save_layout(data_path, layout); }
void file_load() { load_layout(data_path, layout); }
void file_delete() { delete_layout(data_path); }
