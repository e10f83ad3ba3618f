// The headless back end: no window, no sound, input from a script, virtual time.
//
// Program time passes only when the program waits: for a key, in a poll that
// finds nothing (1 ms), or in a pause. Script events are applied at their
// times, so the same script always gives the same run.
//
// The end: once every event has been applied and SCRIPT_EVENT_GAP_MS more
// have passed, the script ends when the program asks for input with the
// keyboard buffer empty. A mouse event counts as read only when the program
// next asks the driver for its buttons, position or motion: until then the
// end waits (a menu pauses between its looks at the mouse), but never longer
// than SCRIPT_MOUSE_UNREAD_MS after the last event, for a program that does
// not use the mouse at all.
#include "backend.h"
#include "platform.h"
#include "script.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class headless_backend final : public backend {
public:
    headless_backend(script s, FILE* sound_log) : script_(std::move(s)), sound_log_(sound_log) {}

    int64_t now_ms() override { return now_; }
    void mouse_read() override { mouse_unread_ = false; }

    void wait(int64_t until_ms, bool wake_on_key) override {
        for (;;) {
            apply_due_events();
            if (wake_on_key && machine_key_waiting()) return;
            if (now_ >= until_ms) return;
            int64_t next = until_ms;
            if (next_ < script_.events.size()) {
                next = std::min(next, script_.events[next_].time_ms);
            } else if (until_ms >= WAIT_FOREVER) {
                // Nothing will ever arrive: let the script's end come.
                now_ = std::max(now_, end_ms());
                return;
            }
            now_ = std::max(now_, next);
        }
    }

    void input_wanted() override {
        apply_due_events();
        if (next_ >= script_.events.size() && now_ >= end_ms() && !machine_key_waiting()) {
            std::fflush(stdout);
            std::fprintf(stderr, "input script ended\n");
            platform_exit(3);
        }
    }

    void tone_on(unsigned divisor) override {
        tone_start_ = now_;
        tone_divisor_ = divisor;
    }
    void tone_off() override {
        if (!sound_log_) return;
        std::fprintf(sound_log_, "%lld tone %u %lld\n", static_cast<long long>(tone_start_), tone_divisor_,
                     static_cast<long long>(now_ - tone_start_));
        std::fflush(sound_log_);
    }
    void bell() override {
        if (!sound_log_) return;
        std::fprintf(sound_log_, "%lld bell\n", static_cast<long long>(now_));
        std::fflush(sound_log_);
    }
    void shutdown() override {
        if (sound_log_) std::fclose(sound_log_);
        sound_log_ = nullptr;
    }

private:
    // When the script may end: after its last event, and after a mouse event
    // not yet read by the program, unless the program has let it lie too long.
    int64_t end_ms() const {
        int64_t end = script_.end_ms;
        if (mouse_unread_) end = std::max(end, last_mouse_ms_ + SCRIPT_MOUSE_UNREAD_MS);
        return end;
    }

    void apply_due_events() {
        while (next_ < script_.events.size() && script_.events[next_].time_ms <= now_) apply(script_.events[next_++]);
    }

    void apply(const script_event& e) {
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
        case script_event::DUMP: write_dump(e.file.c_str()); break;
        }
    }

    // Mickeys move the pointer by 8 pixels per `ratio` mickeys, as the driver does.
    void move_by_mickeys(int mx, int my) {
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

    script script_;
    size_t next_ = 0;
    int64_t now_ = 0;
    FILE* sound_log_;
    int64_t tone_start_ = 0;
    unsigned tone_divisor_ = 0;
    int frac_x_ = 0, frac_y_ = 0;
    bool mouse_unread_ = false;   // a mouse event the program has not asked the driver about
    int64_t last_mouse_ms_ = 0;
};

// Reads the whole of `path`; false with the system's reason in `why`.
bool read_file(const std::string& path, std::string* text, std::string* why) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *why = std::strerror(errno);
        return false;
    }
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
    bool ok = !std::ferror(f);
    if (!ok) *why = std::strerror(errno);
    std::fclose(f);
    return ok;
}

}  // namespace

backend* make_headless_backend(const platform_options& opt) {
    script s;
    std::string text, why;
    if (!read_file(opt.script, &text, &why)) {
        std::fprintf(stderr, "%s: cannot read the script %s: %s\n", opt.program.c_str(), opt.script.c_str(),
                     why.c_str());
        platform_exit(2);
    }
    std::string error;
    if (!parse_script(text, &s, &error)) {
        std::fprintf(stderr, "%s: script %s, %s\n", opt.program.c_str(), opt.script.c_str(), error.c_str());
        platform_exit(2);
    }
    FILE* log = nullptr;
    if (!opt.sound_log.empty()) {
        log = std::fopen(opt.sound_log.c_str(), "w");
        if (!log) {
            std::fprintf(stderr, "%s: cannot write the sound log %s: %s\n", opt.program.c_str(),
                         opt.sound_log.c_str(), std::strerror(errno));
            platform_exit(2);
        }
    }
    return new headless_backend(std::move(s), log);
}
