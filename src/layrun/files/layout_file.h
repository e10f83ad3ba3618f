#pragma once
// A layout on disk: NAME.LYT with the track grid and the switch tables, and
// NAME.SCR with the picture, both in the data path; and the File menu's Save,
// Load and Delete. The title picture "layrun.ttl" is an image file too. The
// files' bytes are made and read in layout_codec.h.
#include "layout_codec.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/paths.h"

#include <cstddef>
#include <cstdint>

extern const char title_file_name[];   // "layrun.ttl", in the current directory

// The NAME.LYT of the grid and the switch tables of `doc`: -1 when written,
// 0 when not ("Unable to process file" has been shown). The file that was
// there before is kept whole on a failure.
int write_layout_file(const char* path, const layout_state& doc);
// -1 when read into the grid and the tables of `doc`; 0 when not: "Unable
// to process file" has been shown and the grid and the tables are cleared.
int read_layout_file(const char* path, layout_state& doc);
// -1 / 0 as above, from and to a picture in screen_image's layout for the
// display mode. The reader clears `image` first; a file whose first byte is
// not 0 is refused without a message (a read error there is reported); in
// EGA mode a complete read rebuilds the plane buffers. `quiet_if_missing`: a
// file that cannot be opened gives no message (the title picture may simply
// be absent).
int write_image_file(const char* path, const uint8_t* image);
int read_image_file(const char* path, uint8_t* image, bool quiet_if_missing = false);

// The pair of `doc` under its name (doc.layout_name, up to its dot, with .LYT
// and .SCR) in the data path `path`, written as one: both files completely
// before they replace the old pair together, so that a failure or the
// program killed leaves the old pair or the new one, never one file of each.
// -1 when both are in place (the layout then counts as kept); 0 after
// "Unable to process file", for a file that could not be written or a name
// no file list could show again. Shows how far it is on the text screen,
// in the Save's box.
int write_layout_pair(const char* path, const layout_state& doc);

// The File menu's commands, on the text screen; `path` is the data path.
// Save asks for the name (the old one, or one typed, becomes
// doc.layout_name), writes the pair (write_layout_pair) and says so. Load
// replaces `doc` with the pair chosen. Delete removes NAME.LYT, then
// NAME.SCR; a NAME.LYT that cannot be deleted is said so and keeps its
// NAME.SCR.
void save_layout(data_path_text& path, layout_state& doc);
void load_layout(data_path_text& path, layout_state& doc);
void delete_layout(data_path_text& path);

// File > Save, Load and Delete on the layout in memory.
void file_save();
void file_load();
void file_delete();
