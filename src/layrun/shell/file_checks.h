#pragma once
// layrun's check of its own files as they come from outside, by kind.
#include <cstddef>
#include <cstdint>

// -1 when layrun's reader of the file's kind (NAME.LYT, NAME.SCR or NAME.ATO,
// the extension in either case) takes the `count` bytes; else 0, with why in
// `why` (at most `why_size` bytes) as the rest of a sentence that starts with
// the file's name. A name of another kind is refused. This is the routine
// that load_settings hands to platform_file_check.
int check_data_file(const char* name, const uint8_t* bytes, size_t count, char* why, size_t why_size);
