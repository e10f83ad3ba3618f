#pragma once
// Run > Auto: the auto-run menu with its sequence in memory, and the
// auto-run files NAME.ATO in the data directory.
//
// A NAME.ATO file is 18089 bytes: the train count, the 4 car counts, the 4
// speed classes, the 16 start positions (x then y, 16-bit) and the 16
// headings of the cars, car-major, then the 9000 words of the event list.
// All words are little-endian.
#include "layrun/config/paths.h"
#include "sim.h"

#include <cstddef>

constexpr int AUTO_FILE_BYTES = 18089;

// The auto-run menu; `path` is the data path, which the file lists leave in
// lower case.
void auto_menu(data_path_text& path);
// Run > Auto on the layout in memory.
void run_auto();

// Asks for a name and writes the sequence to NAME.ATO; a name that no file
// list could show again writes nothing and gives no success message.
void save_sequence(data_path_text& path, const auto_sequence& sequence);
// -1 when the file was written whole, else 0 (the old file is kept).
int write_sequence(const char* file_name, const auto_sequence& sequence);
// Lets the user choose a file and reads it: non-zero when a sequence was
// read into `sequence`.
int load_sequence(data_path_text& path, auto_sequence& sequence);
// -1 when the file was read and holds a sequence that can be replayed;
// else 0, and `sequence` is left as it was.
int read_sequence(const char* file_name, auto_sequence& sequence);
// What read_sequence makes of a file, given all its `count` bytes: -1 when
// it takes them, 0 when it refuses them (a file of another size, or one whose
// trains a run cannot replay). With `why` (at most `why_size` bytes, may be
// null) a refusal says why, as the rest of a sentence that starts with the
// file's name: "holds 0 trains, not 1 to 4". The reader takes its verdict from
// this; the browser page's upload asks it too.
int check_sequence_bytes(const uint8_t* bytes, size_t count, char* why, size_t why_size);
// Lets the user choose a file and deletes it ("Unable to process file" when
// it cannot be deleted).
void delete_sequence(data_path_text& path);
