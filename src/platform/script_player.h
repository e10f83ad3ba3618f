#pragma once
// Plays an input script (script.h) into the machine: each event is applied
// once program time has reached its time. The headless back end plays it in
// virtual time, the browser's in real time; both end the run by the same rule.
//
// The end: once every event has been applied and SCRIPT_EVENT_GAP_MS more
// have passed, the script ends when the program asks for input with the
// keyboard buffer empty. A mouse event counts as read only when the program
// next asks the driver for its buttons, position or motion: until then the
// end waits (a menu pauses between its looks at the mouse), but never longer
// than SCRIPT_MOUSE_UNREAD_MS after the last event, for a program that does
// not use the mouse at all.
#include "script.h"

#include <cstdint>
#include <string>
#include <utility>

class script_player {
public:
    // `dump` writes the screen for a dump event, given the file the script names.
    script_player(script s, void (*dump)(const std::string& file)) : script_(std::move(s)), dump_(dump) {}

    // Applies every event due at `now_ms`, in order.
    void apply_due(int64_t now_ms);
    // True while events remain to be applied.
    bool events_left() const { return next_ < script_.events.size(); }
    // The time of the next event; only while events_left().
    int64_t next_event_ms() const { return script_.events[next_].time_ms; }
    // When the script may end (see above).
    int64_t end_ms() const;
    // True when the run ends at `now_ms` if the program now asks for input
    // and finds the keyboard buffer empty.
    bool ended(int64_t now_ms) const { return !events_left() && now_ms >= end_ms(); }
    // The program asked the driver for its buttons, position or motion.
    void mouse_read() { mouse_unread_ = false; }

private:
    void apply(const script_event& e);
    void move_by_mickeys(int mx, int my);

    script script_;
    void (*dump_)(const std::string& file);
    size_t next_ = 0;
    int frac_x_ = 0, frac_y_ = 0;
    bool mouse_unread_ = false;   // a mouse event the program has not asked the driver about
    int64_t last_mouse_ms_ = 0;
};
