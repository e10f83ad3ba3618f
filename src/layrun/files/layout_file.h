#pragma once
// A layout on disk: NAME.LYT with the track grid and the switch tables, and
// NAME.SCR with the picture, both in the data path; and the File menu's Save,
// Load and Delete. The title picture "layrun.ttl" is an image file too. The
// files' bytes are made and read in layout_codec.h.
#include "layout_codec.h"
#include "layrun/config/paths.h"

#include <cstddef>
#include <cstdint>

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
