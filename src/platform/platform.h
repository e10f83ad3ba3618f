#pragma once
// Start-up, options, program time and the end of the process.
//
// The programs above this layer read no arguments: they hand argc/argv to
// platform_start, which picks the back end (window or headless) and sets it up.
// Program time is what every duration of the programs is measured in: real time
// in the window back end, virtual time in the headless one (it passes only while
// the program waits for a key, polls without finding input, or sleeps).
#include <cstddef>
#include <cstdint>

// Parses the back-end options and starts the back end. A wrong option prints a
// one-line error and ends the process with status 2; --help prints the usage
// and ends it with status 0. `program` names the program in messages.
void platform_start(int argc, char** argv, const char* program);

// Ends the process with `status` after shutting the back end down.
[[noreturn]] void platform_exit(int status);

// A routine of the program that platform_exit runs first, while the files the
// program left open are still open (the unfinished writes among them are
// dropped afterwards): it puts right what a sudden end would leave half done,
// such as a file moved aside. One routine at a time; null removes it, and
// platform_start starts without one.
void platform_on_exit(void (*routine)());

// For tests that run program code in their own process: when set, called by
// platform_exit instead of ending the process (it must not return, e.g. it
// throws). platform_start may then be called again; it begins a new machine.
extern void (*platform_exit_hook)(int status);

// Milliseconds of program time since platform_start.
int64_t program_time_ms();

// Gives the CPU away for `ms` milliseconds of program time while host events
// are still taken in and the screen is kept presented.
void pause_ms(int ms);

// Gives the CPU away until program time reaches `deadline_ms` (returns at once
// when it has already passed). Used for pacing against absolute deadlines.
// It may end later than the deadline, by up to pacing_lateness_ms (a back
// end that shows frames keeps a deadline just short of its next frame until
// that frame), so that a loop paced faster than the display runs the steps
// that came due meanwhile together.
void pause_until_ms(int64_t deadline_ms);
int pacing_lateness_ms();

// As pause_ms, but a key in the keyboard buffer ends the pause at once (also
// one that is there before it begins).
void pause_for_key_ms(int ms);

// Shows the screen as it stands now for at least `ms` milliseconds, or until
// host input arrives, before the program goes on: a picture drawn by
// exclusive-or and removed again at once (a flashed preview) is then seen in
// the window. Without a screen (the headless back end) it does nothing and
// no program time passes.
void present_for_ms(int ms);

// Tells the platform that the program, while it polls for input, will act on
// its own at `deadline_ms` of program time unless input comes first (a blink
// timed by the clock). A poll that finds nothing may then give the CPU away
// until that time instead of for a millisecond. Only pacing: the polls still
// report input as they always do, and program time passes as before.
void poll_deadline_ms(int64_t deadline_ms);

// True when the mouse driver is to be reported absent (--no-mouse).
bool platform_mouse_absent();

// True when layrun may offer to copy its sample files into the folder: the
// window back end without --no-samples. Scripts never meet the question.
bool platform_may_offer_samples();

// A routine of the program that the platform runs when the user asks to
// close the window (the window manager's close button, or a script's
// `close`) while the program holds unsaved work (platform_unsaved_work): it
// asks, and its result says whether to end (true) or to go on. Around it the
// platform keeps the screen, the keyboard buffer and the mouse driver's
// counts as they were, so that the program goes on exactly where it was.
// Without unsaved work, or without a routine, a close ends the program with
// status 0 at once. One routine at a time; null removes it.
void platform_on_close(bool (*ask)());

// The program holds work that is in no file (a layout changed since it was
// last saved or loaded): a host that the user can close from outside (the
// page's tab) asks before it lets that work go. The program says so at each
// change; nothing is unsaved at the start.
void platform_unsaved_work(bool unsaved);
bool platform_has_unsaved_work();

// What the program shows, in a few words: "the title screen", "the menu
// bar: File", "the File menu: Save", "File > Save" (a command running). A
// host that puts the screen into words for those who cannot see it (the
// page's label of its canvas, which screen readers read) asks for it; the
// screen itself is not changed. The program says so at each change; "" until
// it first does.
void platform_showing(const char* what);
const char* platform_shown();

// The program's check of one of its files that comes from outside (a file
// uploaded into the page's storage): -1 when the program would read `count`
// bytes as the file `name` (its kind by its extension), else 0 with the reason
// in `why` (at most `why_size` bytes, ended), as the rest of a sentence that
// starts with the name. One routine at a time; without one every file is
// refused.
using file_check_routine = int (*)(const char* name, const uint8_t* bytes, size_t count, char* why, size_t why_size);
void platform_file_check(file_check_routine check);
int platform_check_file(const char* name, const uint8_t* bytes, size_t count, char* why, size_t why_size);
