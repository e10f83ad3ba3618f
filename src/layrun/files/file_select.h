#pragma once
// The services every file command shares: the data path and its check, the
// scan of the data directory for the files of one extension, the "File
// Selection" list, and the message boxes of the file commands. All run on
// the 80 x 25 text screen.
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
// exists, a colon, and an optional directory that exists), else 0. A single
// trailing backslash is removed from `path`.
int check_data_path(char* path);
// The Path dialog: on return `path` holds a valid path or its old value.
void enter_data_path(char* path);

// Lets the user choose one of the files with the extension `ext` (".LYT",
// ".ATO") in the data directory `path`. `out` (80 bytes, empty on entry)
// receives the outcome:
// - a file was chosen: its name NAME.EXT is appended; `path` is as on entry,
//   in lower case;
// - no such file: " ", 0, 0; `path` is extended by the 6 characters
//   backslash, "*", "." and the three extension letters;
// - cancelled (Esc, or a directory too crowded to list): " ", 1, 0; `path`
//   is extended by one backslash.
// The callers remove what was appended to `path` (trim_path). Returns the
// number of files listed.
int choose_file(char* out, char* path, const char* ext);
// Removes the last `count` characters of `path`.
void trim_path(char* path, int count);
// The outcome of choose_file for a command: true when a file was chosen;
// otherwise `path` is put back as it was, after the message when there was
// no such file at all.
bool file_chosen(const char* out, char* path);

// Fills file_list with the files of `path` with extension `ext` (`path` is
// made lower case and extended by the search pattern). Returns their number,
// or SCAN_TOO_MANY / SCAN_NO_MEMORY, having freed what it had listed.
constexpr int SCAN_TOO_MANY = -1;
constexpr int SCAN_NO_MEMORY = -2;
int scan_directory(char* path, const char* ext);
// Directories first, then by name.
int compare_entries(const dir_entry* a, const dir_entry* b);
// The list itself; `cancelled` becomes -1 on Esc, 0 when a file was chosen.
void file_list_window(int count, char* out, int* cancelled, char* pattern);
// The entry's name at the text cursor in attribute `at`, padded with blanks
// to 15 columns.
void show_file_entry(const dir_entry* entry, int at);

char* append_string(char* dst, const char* src);
char* append_entry_name(char* dst, const dir_entry* entry);
char* lowercase_in_place(char* s);
