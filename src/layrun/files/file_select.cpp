// The data path, the scan of the data directory, the file selection list and
// the message boxes of the file commands.
#include "file_select.h"

#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/paths.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "platform/dos_file.h"

#include <algorithm>
#include <cstring>
#include <new>

// Checks and asks for the data path, and lets the user pick one of its files from a paged list.
// choose_file builds the search pattern, scan_directory fills file_list with heap copies of the
// find results, and these are sorted, shown by file_list_window and freed again. The outcome
// travels in the name buffer: a leading space means no file, and the byte after it tells an empty
// directory (0) from a cancelled or already reported one (1), which file_chosen reads.
dir_entry* file_list[FILE_LIST_SLOTS];
// A page is 15 rows of 5 columns, 75 entries. The 5 is also written out in list_state::index and
// draw_list_page, so a change of columns has to be made there too.
const list_geometry file_list_geometry = {5, 15, 15, 5, 75};

namespace {

constexpr int NAME_WIDTH = 15;
constexpr int FILE_ATTRIBUTES = ATTR_READ_ONLY | ATTR_ARCHIVE;   // ordinary files, read-only ones too
constexpr int KEY_PAGE_UP = '8';     // Shift with keypad Up
constexpr int KEY_PAGE_DOWN = '2';   // Shift with keypad Down


const char* entry_name(const dir_entry* e) { return reinterpret_cast<const char*>(e->bytes + DTA_NAME); }

// Waits for a key or, with the mouse, a button.
void wait_for_key_or_button() {
    // A key is left unread, so callers can use kbhit() afterwards to tell it from a button. A
    // button is waited out until released.
    for (;;) {
        if (kbhit()) return;
        if (using_mouse() && mouse_button_event()) {
            wait_buttons_up();
            return;
        }
    }
}

// Expects the first count slots to be filled, and clears them so that no stale pointers stay in
// the global list.
void free_file_list(int count) {
    for (int i = 0; i < count; ++i) {
        delete file_list[i];
        file_list[i] = nullptr;
    }
}

// A directory that cannot be listed: the message in a box, and the list is
// left as if the user had cancelled it.
void report_list_error(const char* message) {
    int len = static_cast<int>(std::strlen(message));
    // The box starts two columns before the text. For the 13 letters of "out of memory" it starts
    // at column 32, is given width 17, and the text begins at 34.
    makebox(21, 38 - len / 2, len + 4, 2, 0);
    xy_putstr(22, 40 - len / 2, message, ATTR_REVERSE);
    putcnb(BELL);
    any_key_pause();
}

}  // namespace

// ---------------------------------------------------------------- messages

void any_key_pause() {
    xy_putstr(23, 30, "Any key to continue", ATTR_NORMAL);
    wait_for_key_or_button();
    // Takes the key that ended the wait, so that the next menu does not act on it.
    if (kbhit()) egetcnb();
}

void report_file_error() {
    makebox(21, 27, 25, 2, 0);
    xy_putstr(22, 29, "Unable to process file", ATTR_REVERSE);
    putcnb(BELL);
    any_key_pause();
}

// Draws no box of its own; file_chosen puts one up first.
void report_no_files() {
    xy_putstr(22, 29, "No files found in path", ATTR_REVERSE);
    putcnb(BELL);
    any_key_pause();
}

// ---------------------------------------------------------------- text helpers

char* lowercase_in_place(char* s) {
    for (char* p = s; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    return s;
}

// Only the empty-directory mark brings a message here. A cancelled list, or an error choose_file
// has already shown, returns false silently.
bool file_chosen(const char* out) {
    if (out[0] != ' ') return true;
    if (out[1] == 0) {
        makebox(21, 27, 25, 2, 0);
        report_no_files();
    }
    return false;
}

// ---------------------------------------------------------------- the data path

int check_data_path(data_path_text& path) {
    // Returns -1 for a usable path and 0 otherwise, and may shorten the caller's path by its
    // closing backslash.
    if (path[0] == 0 || path[1] != ':') return 0;
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    // Selecting the drive that is already current changes nothing, but DOS returns the number of
    // drives. Drive C needs at least 3.
    int drives = dos_select_drive(dos_current_drive());
    if (drives < letter - 'A' + 1) return 0;
    // A bare drive is accepted without a search, since a root directory has no entry of its own to
    // be found. "C:\" is cut to "C:" for the same reason.
    if (path[2] == 0) return -1;
    if (path[2] == '\\' && path[3] == 0) {
        path[2] = 0;
        return -1;
    }
    size_t len = std::strlen(path);
    if (path[len - 1] == '\\') path[len - 1] = 0;
    // A longer path would leave no room for the pattern of its file lists.
    if (!data_path_fits(path)) return 0;
    uint8_t found[DTA_BYTES];
    return dos_find_first(path, ATTR_DIRECTORY, found) == 0 ? -1 : 0;
}

void enter_data_path(data_path_text& path) {
    clear_screen();
    char old[DATA_PATH_BYTES];
    // The copy is needed because egetstr types straight into path; it serves both as the default
    // shown and as the way back.
    join_text(old, {path});
    for (;;) {
        makebox(1, 0, 78, 2, 0);
        xy_putstr(2, 1, "         <Enter> to use default path", ATTR_NORMAL);
        xy_putstr(2, 38, old, ATTR_REVERSE);
        xy_putstr(3, 1, "Type the pathname to use for data files : ", ATTR_NORMAL);
        xy_putstr(3, 44, "                                ", ATTR_NORMAL);
        setcurs(3, 44, 0);
        wait_for_key_or_button();
        // With a button instead of a key nothing is typed, and path is checked as it stands.
        if (kbhit()) {
            if (egetstr(44, path, 35) == 0) {
                join_text(path, {old});
                clear_screen();
                return;
            }
            // A lone carriage return stands for Enter on an empty line: the default comes back,
            // but is still checked below.
            if (path[0] == 13 && path[1] == 0) join_text(path, {old});
        }
        if (check_data_path(path)) {
            clear_screen();
            return;
        }
        makebox(12, 17, 45, 1, 0);
        xy_putstr(13, 18, "Invalid pathname. Press any key to continue.", ATTR_REVERSE);
        putcnb(BELL);
        egetcnb();
        for (int row = 12; row <= 14; ++row) {
            setcurs(row, 17, 0);
            for (int i = 0; i < 49; ++i) bios_putch(' ', ATTR_NORMAL);
        }
    }
}

// ---------------------------------------------------------------- the scan

int scan_directory(const char* pattern) {
    uint8_t found[DTA_BYTES];
    int count = 0;
    // The find buffer carries the state of the search from one call to the next, so it must stay
    // untouched within the loop.
    for (int r = dos_find_first(pattern, FILE_ATTRIBUTES, found); r == 0; r = dos_find_next(found)) {
        // Tested before storing, so exactly FILE_LIST_SLOTS files still fit and one more gives up
        // the scan. On either error the entries made so far are freed, and the caller has nothing
        // to release.
        if (count == FILE_LIST_SLOTS) {
            free_file_list(count);
            return SCAN_TOO_MANY;
        }
        dir_entry* e = new (std::nothrow) dir_entry;
        if (!e) {
            free_file_list(count);
            return SCAN_NO_MEMORY;
        }
        std::memcpy(e->bytes, found, sizeof e->bytes);
        file_list[count++] = e;
    }
    return count;
}

int compare_entries(const dir_entry* a, const dir_entry* b) {
    // Negative when only a is a directory, which puts directories first.
    int dirs = (b->bytes[DTA_ATTRIBUTE] & ATTR_DIRECTORY) - (a->bytes[DTA_ATTRIBUTE] & ATTR_DIRECTORY);
    if (dirs != 0) return dirs;
    // Compared as unsigned, so that characters above 127 sort after the letters. A name that
    // begins another sorts before it, since its closing zero is the smaller byte.
    const auto* x = reinterpret_cast<const unsigned char*>(entry_name(a));
    const auto* y = reinterpret_cast<const unsigned char*>(entry_name(b));
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    return static_cast<int>(*x) - static_cast<int>(*y);
}

// ---------------------------------------------------------------- the list

void show_file_entry(const dir_entry* entry, int at) {
    bios_putstr(entry_name(entry), at);
    // The padding is in the normal attribute, so the highlight covers only the name itself.
    for (int n = static_cast<int>(std::strlen(entry_name(entry))); n < NAME_WIDTH; ++n) bios_putch(' ', ATTR_NORMAL);
}

namespace {

// i and j are the highlight's row and column within the page. On page 1, row 2, column 3 the index
// is 75 + 13 = 88.
struct list_state {
    int count, pages, last, page, i, j;
    int index(int row, int col) const { return page * file_list_geometry.per_page + 5 * row + col; }
    void show(int at) const {
        setcurs(file_list_geometry.first_row + i, file_list_geometry.column_width * j, 0);
        show_file_entry(file_list[index(i, j)], at);
    }
};

// The folder of a search pattern: the pattern up to its "*".
void show_folder(int row, int col, const char* pattern) {
    setcurs(row, col, 0);
    for (const char* p = pattern; *p && *p != '*'; ++p) bios_putch(static_cast<unsigned char>(*p), ATTR_NORMAL);
}

void draw_list_page(list_state& s, const char* pattern) {
    clear_screen();
    xy_putstr(0, 33, "File Selection", ATTR_NORMAL);
    show_folder(1, 3, pattern);
    const int on_page = s.page == s.pages - 1 ? s.last : file_list_geometry.per_page;
    for (int i = 0; i < file_list_geometry.rows; ++i) {
        for (int j = 0; j < file_list_geometry.columns; ++j) {
            // Leaves only this row; on the rows after it the test already holds at column 0.
            if (5 * i + j >= on_page) break;
            setcurs(file_list_geometry.first_row + i, file_list_geometry.column_width * j, 0);
            show_file_entry(file_list[s.index(i, j)], i == 0 && j == 0 ? ATTR_REVERSE : ATTR_NORMAL);
        }
    }
    makebox(21, 0, 78, 2, 0);
    xy_putstr(22, 1, "Use arrows to move, <Enter> to select, <ESC> to quit", ATTR_NORMAL);
    if (s.pages > 1) xy_putstr(23, 1, "Use <Shift><Up Arrow> and <Shift><Down Arrow> to page", ATTR_NORMAL);
    // The highlight returns to the top left entry, the one drawn in reverse above; the two must
    // agree.
    s.i = 0;
    s.j = 0;
}

// Moves the highlight one step in a direction, wrapping, past the places of
// the page that hold no entry.
void move_highlight(list_state& s, int di, int dj) {
    s.show(ATTR_NORMAL);
    // With 7 entries, going right from index 6 passes the empty columns 2 to 4 and wraps to index
    // 5. The loop ends because the wrapping comes back to the starting entry at the latest.
    do {
        s.i = (s.i + di + file_list_geometry.rows) % file_list_geometry.rows;
        s.j = (s.j + dj + file_list_geometry.columns) % file_list_geometry.columns;
    } while (s.index(s.i, s.j) >= s.count);
    s.show(ATTR_REVERSE);
}

}  // namespace

void file_list_window(int count, file_name_text& out, int* cancelled, const char* pattern) {
    // Needs at least one entry, as the first is shown at once; choose_file returns earlier for an
    // empty scan.
    list_state s{};
    s.count = count;
    s.pages = count / file_list_geometry.per_page + (count % file_list_geometry.per_page ? 1 : 0);
    // A full last page has remainder 0 and counts as 75: 80 files make 2 pages with 5 on the last,
    // 75 files make one full page.
    s.last = count % file_list_geometry.per_page ? count % file_list_geometry.per_page : file_list_geometry.per_page;
    draw_list_page(s, pattern);
    for (;;) {
        int key = menu_key();
        bool redraw = false;
        switch (key) {
        case KEY_UP: move_highlight(s, -1, 0); break;
        case KEY_DOWN: move_highlight(s, 1, 0); break;
        case KEY_LEFT: move_highlight(s, 0, -1); break;
        case KEY_RIGHT: move_highlight(s, 0, 1); break;
        case KEY_PAGE_UP:
            if (s.pages > 1) {
                if (s.page == 0) {
                    putcnb(BELL);
                } else {
                    --s.page;
                    redraw = true;
                }
            }
            break;
        case KEY_PAGE_DOWN:
            if (s.pages > 1) {
                if (s.page == s.pages - 1) {
                    putcnb(BELL);
                } else {
                    ++s.page;
                    redraw = true;
                }
            }
            break;
        case KEY_ENTER:
            // The name is copied out now because choose_file frees the entries as soon as this
            // returns.
            join_text(out, {entry_name(file_list[s.index(s.i, s.j)])});
            *cancelled = 0;
            setcurs(0, 0, 0);
            return;
        case KEY_ESC:
            *cancelled = -1;
            setcurs(0, 0, 0);
            return;
        default: break;
        }
        setcurs(0, 0, 0);
        if (redraw) draw_list_page(s, pattern);
    }
}

int choose_file(file_name_text& out, data_path_text& path, const char* ext) {
    // Changes the caller's path itself, not a copy.
    lowercase_in_place(path);
    // The pattern keeps the extension's case: b:\trains\*.LYT. A data path too
    // long for it has no files that could be listed.
    char pattern[FILE_PATH_BYTES];
    const int n = data_file_path(pattern, path, "*", ext) ? scan_directory(pattern) : 0;
    if (n < 0) {
        // Too many files, or no memory for the list: said in a box, and the
        // command goes on as if the user had cancelled, so that nothing in
        // memory is lost.
        report_list_error(n == SCAN_TOO_MANY ? "too many project files in directory" : "out of memory");
        out[0] = ' ';
        out[1] = 1;
        out[2] = 0;
        return 0;
    }
    if (n == 0) {
        out[0] = ' ';
        out[1] = 0;
        out[2] = 0;
        return 0;
    }
    std::sort(file_list, file_list + n, [](const dir_entry* a, const dir_entry* b) { return compare_entries(a, b) < 0; });
    int cancelled = 0;
    file_list_window(n, out, &cancelled, pattern);
    if (cancelled) {
        out[0] = ' ';
        out[1] = 1;
        out[2] = 0;
    }
    free_file_list(n);
    // The count comes back even after a cancel, so a caller has to look at out, through
    // file_chosen, to know whether a file was picked.
    return n;
}
