#pragma once
// Plays an input script (script.h) into the machine: each event is applied
// once program time has reached its time. The headless back end plays it in
// virtual time; the window's and the browser's play it in real time. All end
// the run by the same rule.
//
// The end: once every event has been applied and SCRIPT_EVENT_GAP_MS more
// have passed, the script ends when the program asks for input with the
// keyboard buffer empty. A mouse event counts as read only when the program
// next asks the driver for its buttons, position or motion: until then the
// end waits (a menu pauses between its looks at the mouse), but never longer
// than SCRIPT_MOUSE_UNREAD_MS after the last event, for a program that does
// not use the mouse at all.
//
// In real time the program may still be at work when a dump is due (a key
// that starts a long command may not even have been read yet), where in
// virtual time no time would have passed. There a dump waits as the end
// does: it is written only once the program has read every earlier event
// (the keyboard buffer is empty, and a mouse event was read or has waited
// SCRIPT_MOUSE_UNREAD_MS) and waits in a way that lets program time pass
// (for a key, in a poll, in a pause), where a dump in virtual time can come.
// The events after it keep their distance from it: they are put off by as
// long as the dump waited. A `close` waits the same way, so that the
// question it may bring comes where the script means it.
//
// The pointer's motions are not counted by the driver as its buttons are: a
// place the program has not looked at is gone once the pointer moves on, and
// a button let go before the program looked at the pointer's last place
// ends a drag before that place (a tool that draws while the button is held
// sees it up there). In virtual time the program's work takes no time, so
// it looks at each place a script puts the pointer before the next event;
// in real time a mouse event (a motion or a button) that comes late (its
// time passed while the program was at work: SCRIPT_LATE_MS) behind a
// motion whose place the program has not yet asked the driver for (a look
// at the buttons alone is none) waits until it has (or for
// SCRIPT_MOUSE_UNREAD_MS, while the program uses the mouse), and the
// events after it are put off by as long, as after a dump. A mouse event
// that comes while the program waits is applied at its time, as in virtual
// time.
#include "backend.h"
#include "script.h"

#include <cstdint>
#include <string>
#include <utility>

class script_player {
public:
    enum clock_kind { VIRTUAL_TIME, REAL_TIME };

    // `dump` writes the screen for a dump event, given the file the script names.
    script_player(script s, void (*dump)(const std::string& file), clock_kind clock = VIRTUAL_TIME)
        : script_(std::move(s)), dump_(dump), clock_(clock) {}

    // Applies every event due at `now_ms`, in order; true when it applied any.
    bool apply_due(int64_t now_ms);
    // The program asks for input at `now_ms` (it found the keyboard buffer
    // empty, and waits or polls): what is due is applied, and when the
    // script has ended the run ends with status 3 and "input script ended"
    // on standard error. It counts as waiting (below) until the wait for
    // that input ends. True when it applied any event.
    bool input_wanted(int64_t now_ms);
    // In real time: the program is in a wait that lets program time pass,
    // until the back end's wait ends (wait_ended).
    void program_waits() { waiting_ = true; }
    void wait_ended() { waiting_ = false; }
    // In real time: when the wait that the program is in at `now_ms` must
    // wake for the script's sake (its next event, or the time a dump held
    // for the mouse may go, or the end for a wait without end), INT64_MAX
    // for never; `until_ms` is the wait's own end.
    int64_t wake_ms(int64_t now_ms, int64_t until_ms) const;
    // True while events remain to be applied.
    bool events_left() const { return next_ < script_.events.size(); }
    // The time of the next event; only while events_left().
    int64_t next_event_ms() const { return script_.events[next_].time_ms + delay_ms_; }
    // When the script may end (see above).
    int64_t end_ms() const;
    // True when the run ends at `now_ms` if the program now asks for input
    // and finds the keyboard buffer empty.
    bool ended(int64_t now_ms) const { return !events_left() && now_ms >= end_ms(); }
    // True when a wait without end at `now_ms` is to return so that the
    // program asks again and the run ends.
    bool end_due(int64_t now_ms, int64_t until_ms) const { return until_ms >= WAIT_FOREVER && ended(now_ms); }
    // The program asked the driver for its buttons, position or motion;
    // `place`: for the position or the motion, so it has seen where the
    // pointer went (a look at the buttons alone has not).
    void mouse_read(bool place = true) {
        mouse_unread_ = false;
        if (place) motion_unread_ = false;
    }

private:
    void apply(const script_event& e);
    void move_by_mickeys(int mx, int my);
    // In real time: the dump due at `now_ms` may be written (see above).
    bool dump_may_go(int64_t now_ms) const;
    // A dump is due but held (real time).
    bool dump_held(int64_t now_ms) const;
    // A mouse event is due but held behind a motion the program has not
    // looked at (real time).
    bool mouse_held(int64_t now_ms) const;

    script script_;
    void (*dump_)(const std::string& file);
    clock_kind clock_;
    size_t next_ = 0;
    int64_t delay_ms_ = 0;        // how long the dumps so far waited for the program
    int frac_x_ = 0, frac_y_ = 0;
    bool waiting_ = false;        // the program waits and lets time pass (real time)
    bool mouse_unread_ = false;   // a mouse event the program has not asked the driver about
    int64_t last_mouse_ms_ = 0;   // with delay_ms_ as it was then
    bool motion_unread_ = false;  // a motion whose place the program has not asked the driver for
    bool mouse_waited_ = false;   // the next mouse event was held (real time)
};
