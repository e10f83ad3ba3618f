#pragma once
// The texts layrun keeps in fixed buffers: the data path, the layout's name,
// and the paths built from them: the full name of a file of the data
// directory and the search pattern of its file list. Every copy into such a
// buffer goes through join_text, which never writes past the buffer's end: a
// text that would not fit is not made at all and the buffer is left empty,
// so that a path that does not fit is always a path that is refused, never
// a shortened one and never an overrun.
#include <cstddef>
#include <initializer_list>

// The data path: its buffer (and its field in "layrun.ini"), and the longest
// data path the file commands use, which leaves room in that buffer for the
// search pattern "\*.EXT" of the file lists.
constexpr size_t DATA_PATH_BYTES = 80;
constexpr size_t DATA_PATH_CHARS = 73;
// A file name NAME.EXT, and the buffer of layout_name that holds one.
constexpr size_t FILE_NAME_CHARS = 12;
constexpr size_t FILE_NAME_BYTES = FILE_NAME_CHARS + 1;
// A file of the data directory: the data path, a backslash and NAME.EXT.
constexpr size_t FILE_PATH_BYTES = DATA_PATH_CHARS + 1 + FILE_NAME_CHARS + 1;

// The buffers of the data path and of a file name, for the parameters that
// take them, so that the compiler keeps every caller to their sizes.
using data_path_text = char[DATA_PATH_BYTES];
using file_name_text = char[FILE_NAME_BYTES];

// `dst`, a buffer of `capacity` bytes, becomes the NUL-terminated texts of
// `parts` one after the other, and the result is true. When they would not
// fit (with the terminating NUL), the result is false and `dst` holds the
// empty text. No part may lie in `dst`.
bool join_text(char* dst, size_t capacity, std::initializer_list<const char*> parts);
template <size_t N>
bool join_text(char (&dst)[N], std::initializer_list<const char*> parts) {
    return join_text(dst, N, parts);
}

// True when `path` (a text in a buffer of DATA_PATH_BYTES) is no longer than
// DATA_PATH_CHARS characters, so that the file commands can use it.
bool data_path_fits(const char* path);

// The full name of the file `name` followed by `ext` in the data directory
// `path`: the path, a backslash, the name and the extension ("B:\DEMO" and
// ".LYT" give "B:\DEMO.LYT"; the name "*" gives the search pattern of a
// list). False, with `full` empty, when the data path is longer than
// DATA_PATH_CHARS or the name and extension are longer than FILE_NAME_CHARS.
bool data_file_path(char (&full)[FILE_PATH_BYTES], const char* path, const char* name, const char* ext = "");
