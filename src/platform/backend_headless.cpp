// The headless back end: no window, no sound, input from a script, virtual time.
//
// Program time passes only when the program waits: for a key, in a poll that
// finds nothing (1 ms), or in a pause. Script events are applied at their
// times, so the same script always gives the same run; the run ends as
// script_player.h says.
#include "backend.h"
#include "platform.h"
#include "script.h"
#include "script_player.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

void dump_screen(const std::string& file) { write_dump(file.c_str()); }

class headless_backend final : public backend {
public:
    headless_backend(script s, FILE* sound_log) : player_(std::move(s), dump_screen), sound_log_(sound_log) {}

    int64_t now_ms() override { return now_; }
    void mouse_read() override { player_.mouse_read(); }

    void wait(int64_t until_ms, bool wake_on_key) override {
        for (;;) {
            player_.apply_due(now_);
            if (wake_on_key && machine_key_waiting()) return;
            if (now_ >= until_ms) return;
            int64_t next = until_ms;
            if (player_.events_left()) {
                next = std::min(next, player_.next_event_ms());
            } else if (until_ms >= WAIT_FOREVER) {
                // Nothing will ever arrive: let the script's end come.
                now_ = std::max(now_, player_.end_ms());
                return;
            }
            now_ = std::max(now_, next);
        }
    }

    void input_wanted() override {
        player_.apply_due(now_);
        if (player_.ended(now_) && !machine_key_waiting()) {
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
    script_player player_;
    int64_t now_ = 0;
    FILE* sound_log_;
    int64_t tone_start_ = 0;
    unsigned tone_divisor_ = 0;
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
