#pragma once
// What the window and the browser back ends share of their waits (internal
// to the platform layer): one loop that takes the host's events, applies a
// script's, keeps the host's own timed work going (key repeat, the audio's
// quiet, the window's title), looks at the screen at most once a frame, and
// sleeps until the first of those is due; and on top of it the program's
// polls (idle_polls), its frames (present_for) and its waits.
//
// A back end gives the host's side: how its events are taken, what it does
// on its own and when, how it sleeps, and how it looks at the screen.
#include "backend.h"
#include "idle_pacing.h"
#include "screen_changes.h"
#include "script_player.h"

#include <array>
#include <cstdint>
#include <memory>

constexpr int MAX_SLEEP_MS = 1000;   // the longest sleep of a wait between looks at the clock

class paced_backend : public backend {
public:
    void wait(int64_t until_ms, bool wake_on_key) override;
    void input_wanted() override {
        if (player_ && player_->input_wanted(now_ms())) input_unseen_ = true;
    }
    void idle_poll(bool worked) override;
    int64_t program_clock_ms() override {
        polls_.clock_read = true;
        return now_ms();
    }
    void poll_deadline(int64_t deadline_ms) override { polls_.deadline_ms = deadline_ms; }
    // A frame with the screen as it stands now (at most once a frame), then
    // the rest of the time unless input comes.
    void present_for(int ms) override;
    void mouse_read(bool place) override {
        if (player_) player_->mouse_read(place);
    }
    // The polls after it take a millisecond each again, so that what the
    // program asks next (a click's key after the button it saw go down) is
    // answered at once, not after a sleep until the next host event.
    void input_found() override { polls_.restart(); }

protected:
    // What wakes a wait before its time: a key; any input.
    enum wake { WAKE_AT_TIME, WAKE_ON_KEY, WAKE_ON_INPUT };
    void wait_for(int64_t until_ms, wake on);
    // Host input wakes a poll. It does not make the polls after it take a
    // millisecond each again: what the program does with the input is work,
    // after which a poll returns at once, and then it waits again. (Pointer
    // motion at a hundred events a second would otherwise keep every loop
    // polling each millisecond.) Input that comes outside a poll makes the
    // next poll return at once: else a poll could sleep past the place a
    // motion put the pointer (a drag held still on its last cell), until the
    // next input.
    void input_arrived() { input_came_ = input_unseen_ = true; }
    bool blink_due(int64_t now) const { return text_cursor_blinks() && blink_phase(now) != shown_blink_phase_; }
    // The rendered rows a look at `now` draws: those that may have changed
    // (machine_screen_changed, with `graphics_pointer` as it has it), all of
    // them with `force`, and the text cursor's on a blink. False when there
    // is nothing to draw.
    bool rows_to_draw(int64_t now, bool graphics_pointer, bool force, std::array<uint8_t, SCREEN_ROWS>* rows) const;

    // The host's side.
    // Takes the host's events that are queued and handles them.
    virtual void take_events() = 0;
    // The host's own work that is due at `now`, and when it next is.
    virtual void tend(int64_t now) = 0;
    virtual int64_t tend_due_ms(int64_t now) = 0;
    // A look at the screen is due: the program may have changed it, the
    // cursor blinks or the host needs it drawn.
    virtual bool look_wanted(int64_t now) const = 0;
    // Looks at the screen and draws a frame when it may differ from the one
    // shown; sets last_look_ms_ (and shown_blink_phase_ when it draws).
    virtual void look(int64_t now) = 0;
    // Sleeps for `timeout_ms` (more than 0) unless a host event comes first,
    // handling what came.
    virtual void sleep(int64_t now, int64_t timeout_ms) = 0;

    std::unique_ptr<script_player> player_;   // the script being played, if any
    int frame_interval_ms_ = 16;              // the host's frames are this far apart
    int64_t last_look_ms_ = -1000000;
    int shown_blink_phase_ = -1;
    int depth_ = 0;             // nested waits (a mouse event routine may call the driver)
    bool input_came_ = false;   // host input arrived during the current wait
    bool input_unseen_ = false; // input came since the last poll, which has not looked for it
    // The program's polls without result: since when, whether it read the
    // clock meanwhile, and when it said it would act on its own.
    idle_polls polls_;
};
