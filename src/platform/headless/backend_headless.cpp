// The headless back end: no window, no sound, input from a script, virtual time.
//
// Program time passes only when the program waits: for a key, in a poll that
// finds nothing (1 ms), or in a pause. Script events are applied at their
// times, so the same script always gives the same run; the run ends as
// script_player.h says.
//
// With a refresh rate (LAYRUN_REFRESH_HZ) it paces as the window does on a
// display of that rate, its frames at whole multiples of the frame interval
// in virtual time: a pause to a deadline just short of a frame is kept until
// that frame unless a key comes.
#include "platform/backend.h"
#include "platform/dump.h"
#include "platform/idle_pacing.h"
#include "platform/machine_feed.h"
#include "platform/platform.h"
#include "platform/script.h"
#include "platform/script_player.h"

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
    headless_backend(script s, FILE* sound_log, int refresh_hz)
        : player_(std::move(s), dump_screen), sound_log_(sound_log),
          frame_ms_(refresh_hz > 0 ? frame_interval_for(refresh_hz) : 0) {}

    int64_t now_ms() override { return now_; }
    void mouse_read(bool place) override { player_.mouse_read(place); }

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

    void pace_until(int64_t deadline_ms) override {
        const int64_t frame_at = frame_ms_ > 0 ? (deadline_ms + frame_ms_ - 1) / frame_ms_ * frame_ms_ : deadline_ms;
        if (held_to_frame(deadline_ms, frame_at, frame_ms_)) wait(frame_at, true);
        wait(deadline_ms, false);
    }
    int pace_lateness_ms() override { return frame_ms_; }

    void input_wanted() override { player_.input_wanted(now_); }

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
    int frame_ms_;   // the frames of the display paced to, 0 for none
    int64_t tone_start_ = 0;
    unsigned tone_divisor_ = 0;
};

}  // namespace

backend* make_headless_backend(const platform_options& opt) {
    script s;
    std::string message;
    if (!load_script_file(opt.script, opt.program, &s, &message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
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
    return new headless_backend(std::move(s), log, opt.refresh_hz);
}
