#pragma once
// A layout on disk: NAME.LYT with the track grid and the switch tables, and
// NAME.SCR with the picture, both in the data path; and the File menu's Save,
// Load and Delete. The title picture "layrun.ttl" is an image file too.
//
// Both files start with the same 128-byte header. NAME.LYT is 1227 bytes:
// the header, the words 2 1 2, the bytes 39 and 25, the words 0 1 975, the
// cells of columns 0..38 column by column, the words 1 1 104, and for each
// letter a..z its switch column and row and its label column and row.
// NAME.SCR is 32129 bytes: a 0 byte, the header, then 200 lines of 160 bytes,
// the even screen rows first, two pixels a byte (the left one in the high
// nibble), colour numbers 0..3 or 0..15 as the display mode had them.
// All words are little-endian.
#include "layrun/config/paths.h"

#include <cstddef>
#include <cstdint>

constexpr int LAYOUT_FILE_BYTES = 1227;
constexpr int IMAGE_FILE_BYTES = 32129;
constexpr int FILE_HEADER_BYTES = 128;
extern const char title_file_name[];   // "layrun.ttl", in the current directory

// -1 when written, 0 when not ("Unable to process file" has been shown).
// The file that was there before is kept whole on a failure.
int write_layout_file(const char* path, const uint8_t* grid, const uint8_t (*switches)[2],
                      const uint8_t (*labels)[2]);
// -1 when read; 0 when not: "Unable to process file" has been shown and the
// grid and the tables are cleared.
int read_layout_file(const char* path, uint8_t* grid, uint8_t (*switches)[2], uint8_t (*labels)[2]);
// -1 / 0 as above, from and to a picture in screen_image's layout for the
// display mode. The reader clears `image` first; a file whose first byte is
// not 0 is refused without a message (a read error there is reported); in
// EGA mode a complete read rebuilds the plane buffers. `quiet_if_missing`: a
// file that cannot be opened gives no message (the title picture may simply
// be absent).
int write_image_file(const char* path, const uint8_t* image);
int read_image_file(const char* path, uint8_t* image, bool quiet_if_missing = false);

// What read_layout_file and read_image_file make of a file, given all its
// `count` bytes: -1 when the reader takes them (a layout file's bytes after
// its 1227th, and a picture file's after its 32129th, are not read), 0 when
// it refuses them. With `why` (at most `why_size` bytes, may be null) a
// refusal says why, as the rest of a sentence that starts with the file's
// name: "is 1000 bytes long, and a layout file has 1227". The readers take
// their verdict from these; whatever brings such files in from elsewhere (the
// browser page's upload) asks them too, so that it takes what the program
// can read and nothing else.
int check_layout_bytes(const uint8_t* bytes, size_t count, char* why, size_t why_size);
int check_image_bytes(const uint8_t* bytes, size_t count, char* why, size_t why_size);

// The File menu's commands, on the text screen; `path` is the data path,
// `name` layout_name. Save writes both
// files completely before they replace the old pair together, so that a
// failed save ("Unable to process file") or a killed one leaves the old pair
// or the new one, never one file of each; a name no file list could show
// again is refused with the same message. Delete removes NAME.LYT, then
// NAME.SCR; a NAME.LYT that cannot be deleted is said so and keeps its
// NAME.SCR.
void save_layout(data_path_text& path, file_name_text& name, uint8_t* grid, uint8_t* image, uint8_t (*switches)[2],
                 uint8_t (*labels)[2]);
void load_layout(data_path_text& path, file_name_text& name, uint8_t* grid, uint8_t* image, uint8_t (*switches)[2],
                 uint8_t (*labels)[2]);
void delete_layout(data_path_text& path);

// File > Save, Load and Delete on the layout in memory.
void file_save();
void file_load();
void file_delete();
