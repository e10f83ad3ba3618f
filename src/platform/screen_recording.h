#pragma once
// A recording of the screen as an animated GIF (internal to the platform
// layer): from the start to the end of the program with --record FILE, and
// between two presses of Shift+PrintScreen in the window or two clicks of the
// page's Record button.
//
// Every screen the program shows becomes a frame: the screen is looked at
// each time the program starts to wait (for a key, in a pause, a frame it
// presents, or a poll with nothing done since the poll before: clock.cpp),
// which is when a screen is shown, and a screen that differs from the one
// before is a new frame. A poll between units of work (a print job's bands)
// is no such moment: the program is still drawing. Frames are timed
// in program time (virtual headless, so that a script gives the same file
// every time; real in the window and the page) on a display of
// RECORD_FRAME_MS a frame: of the screens shown within one such frame only
// the last is kept, as a display would show it, and each frame's delay is a
// whole number of them, which every GIF viewer shows at its time (most show
// delays of one hundredth or none as a tenth of a second).
//
// The picture is a screenshot's (picture_4_3: 640 x 480, every pixel sharp,
// without the pointer and the text cursor), in the 16 colours of the
// adapters, indices 0..15 being the EGA colour numbers; index
// RECORD_TRANSPARENT leaves a pixel as the frame before left it. A frame
// holds only the box that differs from the frame before, and in it the
// pixels that are as they were are transparent, so that long runs of them
// cost next to nothing. A screen that came back within a display frame to
// what the frames before left changes nothing: its time goes on in a frame
// of one transparent pixel, written before the next frame that changes
// something (so is the time past a frame's longest delay). A frame is
// written once the next one comes, when its delay is known: while it goes
// on, the recording holds the screen as last looked at, the frame waiting
// for its delay and the picture as written so far, at the screen's size,
// and the box of one frame (about 3.5 MB in all, freed at its end).
//
// Messages: a recording started says "recording FILE" on standard error and
// in the window's title while it lasts; at its end "recorded FILE (12.4 s)";
// a file that cannot be written "cannot write the recording FILE: WHY" (the
// title shows those two for a few seconds), and the program goes on without
// a recording. Nothing is left under FILE then (gif_file.h).
#include <cstdint>
#include <string>

constexpr int RECORD_FRAME_MS = 20;          // a recording's display shows a frame this long
constexpr int RECORD_COLOURS = 32;           // the GIF's colour table: 16 colours, then unused
constexpr int RECORD_TRANSPARENT = 16;       // the index that leaves a pixel as it was
constexpr int RECORD_MAX_DELAY_CS = 65535;   // the longest delay a GIF frame holds

// Starts a recording into `path` at program time `now_ms`, its first frame
// the screen as it is at the next look. A recording under way is ended first.
// False (and said) when the file cannot be made.
bool recording_start(const std::string& path, int64_t now_ms);

// The program starts to wait at `now_ms`: the screen as it stands now is
// shown from now on. Does nothing without a recording; costs next to
// nothing while the program has not used the video calls or memory.
void recording_look(int64_t now_ms);

// Ends the recording at `now_ms`: the last frame shown until then, and the
// file put in place. Does nothing without a recording.
void recording_stop(int64_t now_ms);

// True while a recording goes on.
bool recording_on();

// Shift+PrintScreen and the page's Record button: ends the recording under
// way, or starts one into the next free name, layrun-N.gif in the current
// folder (N from 1: the first whose file is not there and that this run has
// not recorded into yet).
void recording_toggle(int64_t now_ms);

// A new machine (platform_start): a recording left from the one before is
// dropped, and the names recorded into are forgotten.
void recording_reset();
