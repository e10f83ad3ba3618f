#pragma once
// Whether the screen changed since it was last looked at (internal to the
// platform layer): what the back ends ask before they draw a frame, and a
// recording before it takes one. video.cpp keeps what each last saw.
#include <cstdint>

// True when the screen may look different from the last time this was asked:
// another video mode, other displayed video memory, another text cursor
// place, or the driver's pointer shown, hidden or moved (to another cell in
// a text mode). `graphics_pointer` false: the back end shows a graphics
// mode's pointer by other means (the host's own cursor), so that where it
// is does not count, only whether it is shown. Keeps what it saw for the
// next call. Costs one comparison of the displayed memory, and only when the
// program has used the video calls or memory since.
// `rows`, when given (SCREEN_ROWS entries, as the caller cleared them), gets
// the rendered rows that may differ set to 1: in a text mode the eight rows
// of each text row. The rest is as rendered last time it was asked.
constexpr int SCREEN_ROWS = 200;
bool machine_screen_changed(bool graphics_pointer = true, uint8_t* rows = nullptr);
// As machine_screen_changed, for a recording of the screen
// (screen_recording.h), which keeps what it saw apart from the back end's and
// shows neither the pointer nor the text cursor: the mode and the displayed
// memory, with the rendered rows that may differ set to 1 in `rows`.
// `afresh`: every row counts as changed (a recording's first look).
bool machine_screen_changed_for_recording(uint8_t* rows, bool afresh);
// True when machine_screen_changed may find a change. Costs next to
// nothing: no memory is compared.
bool machine_screen_may_differ(bool graphics_pointer = true);
