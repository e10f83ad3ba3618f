#pragma once
// The input script of the headless back end: one event a line.
//
//   key K [N]        press key K N times (a printable character, a key name,
//                    or # and a decimal key code)
//   type TEXT        every character of TEXT as a key
//   mouse at X Y     the pointer to pixel (X, Y) of the 320 x 200 screen
//   mouse move DX DY motion of DX, DY mickeys
//   mouse down|up|click left|right
//   wait MS          MS ms of program time pass before the next event
//   dump FILE        write the screen (.png .txt .attr .pix)
//   close            ask to close the window, as the window manager does
//
// Each event is applied 20 ms of program time after the one before, plus any
// wait; a key pressed N times gives N events. A click is a press and, 10 ms
// later, a release.
#include <cstdint>
#include <string>
#include <vector>

struct script_event {
    enum kind_t { KEY, MOUSE_AT, MOUSE_MOVE, MOUSE_DOWN, MOUSE_UP, DUMP, CLOSE } kind;
    int64_t time_ms;
    int a = 0, b = 0;        // key code; x, y; dx, dy; button
    std::string file;        // dump
};

constexpr int SCRIPT_EVENT_GAP_MS = 20;
// A click holds the button down this long, as a hand does, so that code that
// looks at the buttons now down sees it too.
constexpr int SCRIPT_CLICK_HOLD_MS = 10;

// The script does not end while a mouse event waits unread by the program,
// up to this long after the last event (the program may not use the mouse).
constexpr int SCRIPT_MOUSE_UNREAD_MS = 1000;

// In real time, an event applied more than this after its time came while
// the program was at work, not waiting (a wait wakes for the script's
// events at their times).
constexpr int SCRIPT_LATE_MS = 10;

struct script {
    std::vector<script_event> events;
    int64_t end_ms = SCRIPT_EVENT_GAP_MS;   // when the event after the last would come
};

// Parses `text`; on an error returns false and sets `error` to
// "line N: what is wrong".
bool parse_script(const std::string& text, script* out, std::string* error);

// Reads and parses the script file `path` for `program`. On failure returns
// false with `message` the line for standard error: the system's reason
// when the file cannot be read, the line at fault when it cannot be parsed.
// The message names the script `shown_as`, or `path` when that is empty.
bool load_script_file(const std::string& path, const std::string& program, script* out, std::string* message,
                      const std::string& shown_as = "");

// The key code of a key name or character as the script writes it, or -1.
int script_key_code(const std::string& name);
