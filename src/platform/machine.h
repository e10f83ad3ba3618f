#pragma once
// What the parts of the emulated PC share (internal to the platform layer).
// Each part keeps its state in a file of its own: start.cpp (the options,
// the start and the end of the process), clock.cpp (program time, pauses,
// polls and the work between them), video.cpp (video memory and what the
// screen showed), keyboard.cpp (the keyboard buffer), mouse.cpp (the mouse
// driver) and speaker.cpp.
#include "backend.h"

#include <cstdint>
#include <string>

// The back end that platform_start made, and the options it was given.
backend& machine_backend();
const platform_options& machine_options();

// An input step of the program: the back end takes in host input and lets
// program time pass until `until_ms` (a key in the buffer ends it when
// `wake_on_key`; with `pacing`, a pause to an absolute deadline, as
// backend::pace_until). Then a signal that asks the program to end is
// carried out, and the mouse's event routine hears of any movement.
void machine_input_step(int64_t until_ms, bool wake_on_key, bool pacing = false);
// A poll of the program that found no input: one poll's worth of program
// time, or more when the program only waits (backend::idle_poll).
void machine_poll_once();

// A new machine: each part as at power-on.
void machine_video_start();
void machine_keyboard_start();
void machine_mouse_start();

// Keep the state of a part, and put it back as it was: around the question
// of a close request (machine_close_requested), which uses the screen and
// the keyboard itself. One state each, kept until put back.
void machine_video_keep();
void machine_video_put_back();
void machine_keyboard_keep();
void machine_keyboard_put_back();
void machine_mouse_keep();
void machine_mouse_put_back();

// A result for the user to see (backend::announce), besides what standard
// error says of it.
void machine_announce(const std::string& text);
// A state for the user to see while it lasts (backend::show_state); "" ends it.
void machine_show_state(const std::string& text);

// The program did something other than look for input: it used a file, the
// printer port or the speaker, or paused. Called by those services; video
// memory, which the program writes directly, is compared instead.
void machine_note_work();
// True when the program did something other than look for input (above, or a
// change of the mode, the text cursor or the displayed video memory) since
// this was last asked, at its previous poll. Looks at the clock, the mouse
// driver's state and the keyboard are not work.
bool machine_worked_since_poll();

// True when the mode, the text cursor or the displayed video memory changed
// since this was last asked (machine_worked_since_poll asks it at each poll).
bool machine_video_changed_since_poll();

// The program is at one of its input steps (true) or back at its own work:
// the mouse driver calls the event routine at each movement meanwhile.
void machine_mouse_at_input_step(bool at);
// Calls the event routine for movement it has not heard of yet.
void machine_mouse_catch_up();
