// Plays an input script into the machine's keyboard buffer and mouse driver.
#include "machine_feed.h"
#include "script_player.h"

#include "platform.h"

#include <algorithm>
#include <cstdio>

// With the last event a mouse event at 100 ms, the end is 120 once the program has read the mouse,
// and 1100 while it has not.
int64_t script_player::end_ms() const {
    int64_t end = script_.end_ms + delay_ms_;
    if (mouse_unread_) end = std::max(end, last_mouse_ms_ + SCRIPT_MOUSE_UNREAD_MS);
    return end;
}

bool script_player::dump_may_go(int64_t now_ms) const {
    if (!waiting_ || machine_key_waiting()) return false;
    return !mouse_unread_ || now_ms >= last_mouse_ms_ + SCRIPT_MOUSE_UNREAD_MS;
}

bool script_player::dump_held(int64_t now_ms) const {
    // Virtual time does not hold a dump.
    if (clock_ != REAL_TIME || !events_left() || next_event_ms() > now_ms) return false;
    const script_event::kind_t kind = script_.events[next_].kind;
    return (kind == script_event::DUMP || kind == script_event::CLOSE) && !dump_may_go(now_ms);
}

static bool is_motion(script_event::kind_t kind) { return kind == script_event::MOUSE_AT || kind == script_event::MOUSE_MOVE; }
static bool is_mouse(script_event::kind_t kind) {
    return is_motion(kind) || kind == script_event::MOUSE_DOWN || kind == script_event::MOUSE_UP;
}

bool script_player::mouse_held(int64_t now_ms) const {
    if (clock_ != REAL_TIME || !events_left() || !motion_unread_ || !machine_mouse_in_use()) return false;
    const int64_t due_ms = next_event_ms();
    return is_mouse(script_.events[next_].kind) && due_ms <= now_ms && now_ms - due_ms > SCRIPT_LATE_MS &&
           now_ms < last_mouse_ms_ + SCRIPT_MOUSE_UNREAD_MS;
}

bool script_player::apply_due(int64_t now_ms) {
    bool applied = false;
    while (events_left() && next_event_ms() <= now_ms) {
        const script_event& e = script_.events[next_];
        if (dump_held(now_ms)) break;
        if (mouse_held(now_ms)) {
            mouse_waited_ = true;
            break;
        }
        if (clock_ == REAL_TIME && (e.kind == script_event::DUMP || e.kind == script_event::CLOSE || mouse_waited_))
            delay_ms_ += now_ms - next_event_ms();
        mouse_waited_ = false;
        ++next_;
        apply(e);
        applied = true;
    }
    return applied;
}

bool script_player::input_wanted(int64_t now_ms) {
    waiting_ = true;
    const bool applied = apply_due(now_ms);
    if (ended(now_ms) && !machine_key_waiting()) {
        std::fflush(stdout);
        std::fprintf(stderr, "input script ended\n");
        platform_exit(3);
    }
    return applied;
}

int64_t script_player::wake_ms(int64_t now_ms, int64_t until_ms) const {
    if (!events_left()) return until_ms >= WAIT_FOREVER ? end_ms() : INT64_MAX;
    // A held mouse event goes once the program looks at the driver, which it
    // does outside its waits, or when it has waited unread as long as it may.
    if (mouse_held(now_ms)) return last_mouse_ms_ + SCRIPT_MOUSE_UNREAD_MS;
    if (!dump_held(now_ms)) return next_event_ms();
    // A held dump goes when the program waits with the buffer empty; while
    // it waits, only an unread mouse event can still hold it, until its time.
    if (waiting_ && !machine_key_waiting() && mouse_unread_) return last_mouse_ms_ + SCRIPT_MOUSE_UNREAD_MS;
    return INT64_MAX;
}

void script_player::apply(const script_event& e) {
    int x = 0, y = 0;
    if (is_mouse(e.kind)) {
        mouse_unread_ = true;
        last_mouse_ms_ = e.time_ms + delay_ms_;
        if (is_motion(e.kind)) motion_unread_ = true;
    }
    switch (e.kind) {
    case script_event::KEY: machine_push_key(e.a); break;
    case script_event::MOUSE_AT:
        machine_mouse_position(&x, &y);
        machine_mouse_motion_pixels(e.a * 2 - x, e.b - y);
        machine_mouse_set_position(e.a * 2, e.b);
        break;
    case script_event::MOUSE_MOVE: move_by_mickeys(e.a, e.b); break;
    case script_event::MOUSE_DOWN: machine_mouse_button(e.a, true); break;
    case script_event::MOUSE_UP: machine_mouse_button(e.a, false); break;
    case script_event::DUMP: dump_(e.file); break;
    case script_event::CLOSE: machine_close_requested(); break;
    }
}

// Mickeys move the pointer by 8 pixels per `ratio` mickeys, as the driver does.
void script_player::move_by_mickeys(int mx, int my) {
    int rx = 8, ry = 16;
    machine_mouse_ratio(&rx, &ry);
    frac_x_ += mx * 8;
    frac_y_ += my * 8;
    // The remainder carries over, so slow motion is not lost. At a ratio of 16, 3 mickeys give 24
    // / 16 = 1 pixel with 8 left, and 1 more mickey completes the next pixel. Division rounds
    // toward zero, so this holds for negative motion too.
    int dx = frac_x_ / rx, dy = frac_y_ / ry;
    frac_x_ -= dx * rx;
    frac_y_ -= dy * ry;
    int x = 0, y = 0;
    machine_mouse_position(&x, &y);
    machine_mouse_add_mickeys(mx, my);
    machine_mouse_set_position(x + dx, y + dy);
}
