#pragma once
// The services every file command shares: the data path and its check, the
// scan of the data directory for the files of one extension, the "File
// Selection" list, and the message boxes of the file commands. All run on
// the 80 x 25 text screen.
#include "layrun/config/paths.h"

#include <cstdint>

// One directory entry as the directory search fills it in (43 bytes: the
// attribute at byte 21, the name NAME.EXT from byte 30).
struct dir_entry {
    uint8_t bytes[43];
};

constexpr int FILE_LIST_SLOTS = 512;
// The entries found by scan_directory; filled and freed within one choose_file.
extern dir_entry* file_list[FILE_LIST_SLOTS];

// The list window: first row, column width, rows per column, columns, and
// entries per page.
struct list_geometry {
    int16_t first_row, column_width, rows, columns, per_page;
};
extern const list_geometry file_list_geometry;

// "Any key to continue" at row 23, column 30, then waits for a key (or, with
// the mouse, a button) and drops the key.
void any_key_pause();
// "Unable to process file" in its box, with the bell and any_key_pause.
void report_file_error();
// "No files found in path" with the bell and any_key_pause; the caller draws
// the box makebox(21, 27, 25, 2, 0) first.
void report_no_files();

// -1 when `path` will do as the data path (a drive letter of a drive that
// exists, a colon, and an optional directory that exists, in all at most
// DATA_PATH_CHARS characters), else 0. A single trailing backslash is
// removed from `path`.
int check_data_path(data_path_text& path);
// The Path dialog: on return `path` holds a valid path or its old value.
void enter_data_path(data_path_text& path);

// Lets the user choose one of the files with the extension `ext` (".LYT",
// ".ATO") in the data directory `path`, which is left in lower case and
// otherwise as it was. `out` receives the outcome:
// - a file was chosen: its name NAME.EXT;
// - no such file, or a data path too long to be searched: " ", 0, 0;
// - cancelled (Esc, or a directory too crowded to list): " ", 1, 0.
// Returns the number of files listed.
int choose_file(file_name_text& out, data_path_text& path, const char* ext);
// The outcome of choose_file for a command: true when a file was chosen;
// when there was no such file at all, the message says so first.
bool file_chosen(const char* out);

// Fills file_list with the files that the search pattern `pattern`
// (PATH\*.EXT) finds. Returns their number, or SCAN_TOO_MANY /
// SCAN_NO_MEMORY, having freed what it had listed.
constexpr int SCAN_TOO_MANY = -1;
constexpr int SCAN_NO_MEMORY = -2;
int scan_directory(const char* pattern);
// Directories first, then by name.
int compare_entries(const dir_entry* a, const dir_entry* b);
// The list itself, headed by the folder of `pattern`; `cancelled` becomes -1
// on Esc, 0 when a file was chosen and its name was written into `out`.
void file_list_window(int count, file_name_text& out, int* cancelled, const char* pattern);
// The entry's name at the text cursor in attribute `at`, padded with blanks
// to 15 columns.
void show_file_entry(const dir_entry* entry, int at);

char* lowercase_in_place(char* s);
