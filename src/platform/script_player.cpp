// Plays an input script into the machine's keyboard buffer and mouse driver.
#include "script_player.h"

#include "backend.h"

#include <algorithm>

int64_t script_player::end_ms() const {
    int64_t end = script_.end_ms;
    if (mouse_unread_) end = std::max(end, last_mouse_ms_ + SCRIPT_MOUSE_UNREAD_MS);
    return end;
}

void script_player::apply_due(int64_t now_ms) {
    while (next_ < script_.events.size() && script_.events[next_].time_ms <= now_ms) apply(script_.events[next_++]);
}

void script_player::apply(const script_event& e) {
    int x = 0, y = 0;
    if (e.kind != script_event::KEY && e.kind != script_event::DUMP) {
        mouse_unread_ = true;
        last_mouse_ms_ = e.time_ms;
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
    }
}

// Mickeys move the pointer by 8 pixels per `ratio` mickeys, as the driver does.
void script_player::move_by_mickeys(int mx, int my) {
    int rx = 8, ry = 16;
    machine_mouse_ratio(&rx, &ry);
    frac_x_ += mx * 8;
    frac_y_ += my * 8;
    int dx = frac_x_ / rx, dy = frac_y_ / ry;
    frac_x_ -= dx * rx;
    frac_y_ -= dy * ry;
    int x = 0, y = 0;
    machine_mouse_position(&x, &y);
    machine_mouse_add_mickeys(mx, my);
    machine_mouse_set_position(x + dx, y + dy);
}
