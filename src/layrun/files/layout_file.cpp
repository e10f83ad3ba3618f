// The layout files NAME.LYT and NAME.SCR, the title picture, and the File
// menu's Save, Load and Delete.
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

#include <cstdarg>
#include <cstdio>
#include <cstring>

const char title_file_name[] = "layrun.ttl";

namespace {

constexpr int STORED_COLUMNS = 39;
constexpr int LINE_BYTES = 160;     // one screen row in the file
constexpr int SCREEN_ROWS = 200;
constexpr int CGA_ROW_BYTES = 80;
constexpr int CGA_ODD_BANK = 8192;
constexpr int SWITCH_BYTES = SWITCH_LETTERS * 4;
constexpr int BASE_NAME_CHARS = 8;
constexpr int GRID_SIZE_AT = FILE_HEADER_BYTES + 6;   // the bytes 39 and 25 of a layout file

// A check's refusal: 0, with why in `why` when one is wanted.
int refused(char* why, size_t why_size, const char* format, ...) {
    if (why && why_size > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(why, why_size, format, args);
        va_end(args);
    }
    return 0;
}

void clear_screen() { setmode(getmode()); }

// The file header: its text, carriage return, line feed, Ctrl-Z, then zeros.
void make_header(uint8_t* header) {
    static const char text[] = "TKWR Trackwright Rail Plan ";
    std::memset(header, 0, FILE_HEADER_BYTES);
    std::memcpy(header, text, sizeof text - 1);
    header[27] = 13;
    header[28] = 10;
    header[29] = 26;
}

// Appends a little-endian word to `out`.
uint8_t* put_word(uint8_t* out, unsigned word) {
    out[0] = static_cast<uint8_t>(word & 0xFF);
    out[1] = static_cast<uint8_t>((word >> 8) & 0xFF);
    return out + 2;
}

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

void clear_model(uint8_t* grid, uint8_t (*switches)[2], uint8_t (*labels)[2]) {
    std::memset(grid, CELL_EMPTY, GRID_CELLS);
    std::memset(switches, LETTER_UNUSED, SWITCH_LETTERS * 2);
    std::memset(labels, LETTER_UNUSED, SWITCH_LETTERS * 2);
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

// A layout file chosen for the layout commands, on a cleared screen; true
// when one was chosen (file_chosen).
bool layout_chosen(file_name_text& chosen, data_path_text& path) {
    setmode(getmode());
    chosen[0] = 0;
    choose_file(chosen, path, ".LYT");
    clear_screen();
    return file_chosen(chosen);
}

}  // namespace

// ---------------------------------------------------------------- the layout file

namespace {

void layout_bytes(uint8_t* bytes, const uint8_t* grid, const uint8_t (*switches)[2], const uint8_t (*labels)[2]) {
    make_header(bytes);
    uint8_t* p = bytes + FILE_HEADER_BYTES;
    p = put_word(put_word(put_word(p, 2), 1), 2);
    *p++ = STORED_COLUMNS;
    *p++ = GRID_ROWS;
    p = put_word(put_word(put_word(p, 0), 1), STORED_COLUMNS * GRID_ROWS);
    std::memcpy(p, grid, STORED_COLUMNS * GRID_ROWS);
    p += STORED_COLUMNS * GRID_ROWS;
    p = put_word(put_word(put_word(p, 1), 1), SWITCH_BYTES);
    for (int k = 0; k < SWITCH_LETTERS; ++k) {
        *p++ = switches[k][0];
        *p++ = switches[k][1];
        *p++ = labels[k][0];
        *p++ = labels[k][1];
    }
}

}  // namespace

int write_layout_file(const char* path, const uint8_t* grid, const uint8_t (*switches)[2],
                      const uint8_t (*labels)[2]) {
    uint8_t bytes[LAYOUT_FILE_BYTES];
    layout_bytes(bytes, grid, switches, labels);
    int f = write_pending_file(path, bytes, sizeof bytes);
    return f < 0 ? 0 : close_reported(f);
}

int check_layout_bytes(const uint8_t* bytes, size_t count, char* why, size_t why_size) {
    if (count < static_cast<size_t>(LAYOUT_FILE_BYTES))
        return refused(why, why_size, "is %zu bytes long, and a layout file has %d", count, LAYOUT_FILE_BYTES);
    const uint8_t* sizes = bytes + GRID_SIZE_AT;
    if (sizes[0] != STORED_COLUMNS || sizes[1] != GRID_ROWS)
        return refused(why, why_size, "stores %d columns and %d rows, and a layout file %d and %d", sizes[0], sizes[1],
                       STORED_COLUMNS, GRID_ROWS);
    return -1;
}

int read_layout_file(const char* path, uint8_t* grid, uint8_t (*switches)[2], uint8_t (*labels)[2]) {
    uint8_t bytes[LAYOUT_FILE_BYTES];
    size_t n = 0;
    int f = dos_open(path, "rb");
    if (f >= 0) {
        n = dos_read(f, bytes, sizeof bytes);
        dos_close(f);
    }
    if (!check_layout_bytes(bytes, n, nullptr, 0)) {
        report_file_error();
        clear_model(grid, switches, labels);
        return 0;
    }
    const uint8_t* cells = bytes + GRID_SIZE_AT + 2 + 6;
    std::memcpy(grid, cells, STORED_COLUMNS * GRID_ROWS);
    const uint8_t* table = cells + STORED_COLUMNS * GRID_ROWS + 6;
    for (int k = 0; k < SWITCH_LETTERS; ++k) {
        switches[k][0] = table[4 * k];
        switches[k][1] = table[4 * k + 1];
        labels[k][0] = table[4 * k + 2];
        labels[k][1] = table[4 * k + 3];
    }
    return -1;
}

// ---------------------------------------------------------------- the image file

namespace {

void image_bytes(uint8_t* bytes, const uint8_t* image) {
    bytes[0] = 0;
    make_header(bytes + 1);
    uint8_t* line = bytes + 1 + FILE_HEADER_BYTES;
    for (int i = 0; i < SCREEN_ROWS; ++i, line += LINE_BYTES) {
        if (display_mode == 13) {
            std::memcpy(line, image + LINE_BYTES * i, LINE_BYTES);
            continue;
        }
        const uint8_t* row = image + (i < 100 ? CGA_ROW_BYTES * i : CGA_ODD_BANK + CGA_ROW_BYTES * (i - 100));
        for (int m = 0; m < CGA_ROW_BYTES; ++m) {
            const uint8_t b = row[m];
            line[2 * m] = static_cast<uint8_t>((((b >> 6) & 3) << 4) | ((b >> 4) & 3));
            line[2 * m + 1] = static_cast<uint8_t>((((b >> 2) & 3) << 4) | (b & 3));
        }
    }
}

uint8_t image_file_bytes[IMAGE_FILE_BYTES];

}  // namespace

int write_image_file(const char* path, const uint8_t* image) {
    image_bytes(image_file_bytes, image);
    int f = write_pending_file(path, image_file_bytes, sizeof image_file_bytes);
    return f < 0 ? 0 : close_reported(f);
}

int check_image_bytes(const uint8_t* bytes, size_t count, char* why, size_t why_size) {
    if (count == 0) return refused(why, why_size, "is empty, and a picture file has %d bytes", IMAGE_FILE_BYTES);
    if (bytes[0] != 0) return refused(why, why_size, "starts with the byte %d, and a picture file with 0", bytes[0]);
    if (count < static_cast<size_t>(IMAGE_FILE_BYTES))
        return refused(why, why_size, "is %zu bytes long, and a picture file has %d", count, IMAGE_FILE_BYTES);
    return -1;
}

int read_image_file(const char* path, uint8_t* image, bool quiet_if_missing) {
    std::memset(image, 0, SCREEN_IMAGE_BYTES);
    int f = dos_open(path, "rb");
    if (f < 0) {
        if (!quiet_if_missing) report_file_error();
        return 0;
    }
    // The file is read into image_file_bytes as it comes, each line shown
    // in `image` as soon as it is read; a file that is no picture file is
    // not read past its first byte.
    uint8_t* bytes = image_file_bytes;
    const int first = dos_getc(f);
    bytes[0] = static_cast<uint8_t>(first);
    size_t n = first < 0 ? 0 : 1;
    bool whole = first == 0;
    if (whole) {
        n += dos_read(f, bytes + 1, FILE_HEADER_BYTES);
        whole = n == 1 + FILE_HEADER_BYTES;
    }
    for (int i = 0; whole && i < SCREEN_ROWS; ++i) {
        uint8_t* line = bytes + 1 + FILE_HEADER_BYTES + LINE_BYTES * i;
        const size_t got = dos_read(f, line, LINE_BYTES);
        n += got;
        whole = got == LINE_BYTES;
        if (display_mode == 13) {
            std::memcpy(image + LINE_BYTES * i, line, got);
            continue;
        }
        // Each colour modulo 4: a picture saved in EGA shows in CGA.
        uint8_t* row = image + (i < 100 ? CGA_ROW_BYTES * i : CGA_ODD_BANK + CGA_ROW_BYTES * (i - 100));
        for (size_t m = 0; 2 * m + 1 < got; ++m) {
            const uint8_t a = line[2 * m], b = line[2 * m + 1];
            row[m] = static_cast<uint8_t>((((a >> 4) & 3) << 6) | ((a & 3) << 4) | (((b >> 4) & 3) << 2) | (b & 3));
        }
    }
    const bool closed = dos_close(f) == 0;
    if (check_image_bytes(bytes, n, nullptr, 0)) {
        if (display_mode == 13) build_planes();
        return -1;
    }
    // A first byte other than 0 is refused quietly, unless it could not be
    // read; a file cut short is reported.
    if (first != 0 && closed) return 0;
    report_file_error();
    return 0;
}

// ---------------------------------------------------------------- File menu

void save_layout(data_path_text& path, file_name_text& name, uint8_t* grid, uint8_t* image, uint8_t (*switches)[2],
                 uint8_t (*labels)[2]) {
    clear_screen();
    makebox(4, 7, 58, 6, 0);
    bool ask = true;
    if (name[0] != 0) {
        setcurs(5, 20, 0);
        bios_putstr("Use old layout file name ", 7);
        bios_putstr(name, 112);
        bios_putstr(" <y/n> ?", 7);
        int key = egetchar(35);
        if (key == KEY_ESC) {
            clear_screen();
            return;
        }
        ask = key != 'y' && key != 'Y';
    }
    while (ask) {
        char typed[16];
        xy_putstr(6, 8, "Enter filename(do NOT append .LYT) to save as : ", 7);
        if (egetstr(56, typed, 9) == 0) {
            clear_screen();
            return;
        }
        if (typed[0] == 13 && typed[1] == 0) continue;
        for (int i = 0; i < 8 && typed[i]; ++i)
            if (typed[i] == '.') typed[i] = 0;
        typed[8] = 0;
        join_text(name, {typed});
        ask = false;
    }
    char lyt_path[FILE_PATH_BYTES], scr_path[FILE_PATH_BYTES];
    const bool named = pair_paths(lyt_path, scr_path, path, name);
    xy_putstr(8, 8, "Saving track layout", 7);
    xy_putstr(9, 8, "Saving switches", 7);
    uint8_t lyt_bytes[LAYOUT_FILE_BYTES];
    layout_bytes(lyt_bytes, grid, switches, labels);
    // A name that no list could show again fails as a file that cannot be
    // created does.
    const int lyt = named ? write_pending_file(lyt_path, lyt_bytes, sizeof lyt_bytes) : -1;
    if (lyt < 0) {
        if (!named) report_file_error();
        clear_screen();
        return;
    }
    xy_putstr(10, 8, "Saving layout image", 7);
    image_bytes(image_file_bytes, image);
    const int scr = write_pending_file(scr_path, image_file_bytes, sizeof image_file_bytes);
    bool saved = false;
    if (scr < 0) {
        dos_abandon(lyt);
    } else {
        // NAME.SCR's rename comes first, NAME.LYT's last.
        saved = dos_close_pair(scr, lyt) == 0;
        if (!saved) report_file_error();
    }
    if (saved) {
        layout_kept();
        makebox(21, 27, 25, 2, 0);
        xy_putstr(22, 28, "File saved successfully", 7);
        any_key_pause();
    }
    clear_screen();
}

void load_layout(data_path_text& path, file_name_text& name, uint8_t* grid, uint8_t* image, uint8_t (*switches)[2],
                 uint8_t (*labels)[2]) {
    file_name_text chosen;
    if (!layout_chosen(chosen, path)) return;
    join_text(name, {chosen});
    makebox(6, 28, 22, 3, 0);
    // The list shows only names that fit, so the paths always do; a path
    // left empty would simply not open.
    char lyt_path[FILE_PATH_BYTES], scr_path[FILE_PATH_BYTES];
    pair_paths(lyt_path, scr_path, path, chosen);
    xy_putstr(7, 29, "Loading track layout", 7);
    xy_putstr(8, 29, "Loading switches", 7);
    if (!read_layout_file(lyt_path, grid, switches, labels)) {
        clear_screen();
        return;
    }
    xy_putstr(9, 29, "Loading track image", 7);
    if (read_image_file(scr_path, image)) {
        layout_kept();
        makebox(21, 27, 25, 2, 0);
        xy_putstr(22, 28, "File loaded successfully", 7);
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
    xy_putstr(22, 34, "Files Deleted", 7);
    any_key_pause();
    clear_screen();
}

void file_save() { save_layout(data_path, layout_name, track_grid, screen_image, switch_pos, label_pos); }
void file_load() { load_layout(data_path, layout_name, track_grid, screen_image, switch_pos, label_pos); }
void file_delete() { delete_layout(data_path); }
