#pragma once
// An animated GIF written frame by frame while a recording goes on
// (screen_recording.h, internal to the platform layer). The native builds
// write it with giflib into a host file; the browser build hands the frames
// to the page's encoder (web/record.js), which offers the GIF for download
// at the end.
//
// The native file is written as PATH.tmp-record-PID and takes its place by
// a rename only when it is complete, flushed to the disk; a recording that
// fails or is dropped leaves nothing under PATH (and an older PATH as it
// was). Its writes go through the disk faults that tests arm (fault_seam.h).
#include <cstdint>
#include <string>

struct gif_file;

// Starts the GIF for `path`: a picture of `width` x `height`, the global
// colour table `palette` of `colours` entries (a power of two, 2..256,
// 0x00RRGGBB), shown over and over. Null, with the host's reason in `why`,
// when it cannot be made.
gif_file* gif_begin(const std::string& path, int width, int height, const uint32_t* palette, int colours,
                    std::string* why);

// Adds a frame: the box (`x`, `y`, `w`, `h`) of the picture, its colour
// indices row by row in `indices` (w x h), shown for `delay_cs` hundredths of
// a second (0..65535); the index `transparent` leaves the picture as the
// frames before left it (-1: none), and so does the rest of the picture. False,
// with the reason in `why`, when the frame cannot be written: the GIF is then
// to be dropped.
bool gif_frame(gif_file* gif, int x, int y, int w, int h, const uint8_t* indices, int delay_cs, int transparent,
               std::string* why);

// Completes the GIF and puts it in place: true when it is whole under its
// name; false with the reason in `why` when not (nothing is left under the
// name then). Frees `gif` in either case.
bool gif_end(gif_file* gif, std::string* why);

// Gives the GIF up: nothing stays of it. Frees `gif`.
void gif_drop(gif_file* gif);
