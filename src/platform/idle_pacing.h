#pragma once
// What the window and the browser back ends share of their pacing (internal
// to the platform layer): the text cursor's blink, and how long a poll of
// the program that finds nothing may sleep.
#include "backend.h"
#include "video.h"

#include <algorithm>
#include <cstdint>

constexpr int BLINK_MS = 267;            // text cursor on, then off, for this long
constexpr int POLL_IDLE_AFTER_MS = 100;  // polls without result before they sleep longer
constexpr int POLL_IDLE_MAX_MS = 10;     // the longest such poll while the program keeps time

// The text cursor is on the screen, and so blinks: a text mode, the cursor
// within the 80 x 25 cells.
inline bool text_cursor_blinks() {
    if (video_graphics_mode()) return false;
    int row = 0, col = 0;
    video_get_cursor(&row, &col);
    return row < TEXT_ROWS && col < TEXT_COLS;
}

// The frames of a display of `rate_hz` (more than 0) come this far apart,
// rounded up.
inline int frame_interval_for(int rate_hz) { return std::max(1, (1000 + rate_hz - 1) / rate_hz); }

// A pause to `deadline_ms` that falls short of the frame at `frame_at_ms`
// by less than a frame is kept until that frame (pace_until): the pauses
// of a loop paced faster than the display end together at its frames.
inline bool held_to_frame(int64_t deadline_ms, int64_t frame_at_ms, int frame_ms) {
    return frame_at_ms > deadline_ms && frame_at_ms - deadline_ms < frame_ms;
}

// The blink's phase at `now`, 0 showing the cursor, 1 hiding it, and when
// it next changes.
inline int blink_phase(int64_t now) { return static_cast<int>((now / BLINK_MS) % 2); }
inline int64_t next_blink_ms(int64_t now) { return (now / BLINK_MS + 1) * BLINK_MS; }

// The program's polls for input. A poll that finds nothing takes a
// millisecond; once the program has polled without result for
// POLL_IDLE_AFTER_MS, each such poll sleeps until the time the program gave
// (poll_deadline), or POLL_IDLE_MAX_MS when it reads the clock and gave
// none, or else until something wakes it. A poll after work (the program
// did more than poll since its previous poll: machine_worked_since_poll)
// sits between units of work and returns at once, whatever came before: a
// print job that checks for Esc between its bands never waits for a key.
struct idle_polls {
    int64_t since_ms = -1;      // the first of the polls without result, -1 for none
    bool clock_read = false;    // the program read the clock since then
    int64_t deadline_ms = -1;   // the time the program gave, -1 for none

    // A pause or a wait for a key: the program is not polling.
    void not_polling() {
        since_ms = -1;
        clock_read = false;
        deadline_ms = -1;
    }
    // The program is at work (it flashes a preview): the polls after it
    // start again at a millisecond each.
    void restart() { since_ms = -1; }
    // Until when the poll at `now` may sleep; `worked` as idle_poll has it.
    int64_t poll_until(int64_t now, bool worked) {
        if (since_ms < 0) {
            since_ms = now;
            clock_read = false;
        }
        if (worked) return now;
        if (now - since_ms < POLL_IDLE_AFTER_MS) return now + 1;
        if (deadline_ms > now) return deadline_ms;
        return clock_read ? now + POLL_IDLE_MAX_MS : WAIT_FOREVER;
    }
};
