// The browser back end's speaker: Web Audio oscillators, one for the tone
// and one for each bell, on an AudioContext kept on Module.webSound.
#include "web_sound.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <climits>

namespace {

constexpr double PIT_HZ = 1193182.0;
constexpr double VOLUME = 0.15;
constexpr double BELL_HZ = 896.0;
constexpr int BELL_MS = 120;
// How long the speaker stays quiet before the audio is suspended.
constexpr int QUIET_SUSPEND_MS = 3000;

// The context and the gain all sounds pass through; made at the first
// sound. False when the browser has no Web Audio.
EM_JS(int, sound_ready, (), {
    var s = Module.webSound || (Module.webSound = {});
    if (!s.context) {
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return 0;
        s.context = new Context();
        s.gain = s.context.createGain();
        s.gain.connect(s.context.destination);
    }
    if (s.context.state === "suspended") s.context.resume().catch(function() {});
    return 1;
});

EM_JS(void, sound_tone_on, (double hz, double volume), {
    var s = Module.webSound;
    s.gain.gain.value = volume;
    if (!s.tone) {
        s.tone = s.context.createOscillator();
        s.tone.type = "square";
        s.tone.connect(s.gain);
        s.tone.frequency.value = Math.min(hz, s.context.sampleRate / 2);
        s.tone.start();
    } else {
        s.tone.frequency.setValueAtTime(Math.min(hz, s.context.sampleRate / 2), s.context.currentTime);
    }
});

EM_JS(void, sound_tone_off, (), {
    var s = Module.webSound;
    if (!s || !s.tone) return;
    s.tone.stop();
    s.tone.disconnect();
    s.tone = null;
});

EM_JS(void, sound_bell, (double hz, double seconds, double volume), {
    var s = Module.webSound;
    s.gain.gain.value = volume;
    var bell = s.context.createOscillator();
    bell.type = "square";
    bell.frequency.value = hz;
    bell.connect(s.gain);
    bell.onended = function() { bell.disconnect(); };
    bell.start();
    bell.stop(s.context.currentTime + seconds);
});

EM_JS(void, sound_suspend, (), {
    var s = Module.webSound;
    if (s && s.context && s.context.state === "running") s.context.suspend().catch(function() {});
});

}  // namespace

void web_sound::tone_on(unsigned divisor, int64_t /*now_ms*/) {
    if (!sound_ready()) return;
    running_ = true;
    tone_ = true;
    sound_tone_on(PIT_HZ / (divisor == 0 ? 65536.0 : static_cast<double>(divisor)), VOLUME);
}

void web_sound::tone_off(int64_t now_ms) {
    if (!tone_) return;
    tone_ = false;
    sound_tone_off();
    quiet_from_ms_ = std::max(quiet_from_ms_, now_ms);
}

void web_sound::bell(int64_t now_ms) {
    if (!sound_ready()) return;
    running_ = true;
    sound_bell(BELL_HZ, BELL_MS / 1000.0, VOLUME);
    quiet_from_ms_ = std::max(quiet_from_ms_, now_ms + BELL_MS);
}

int64_t web_sound::settle_due_ms() const {
    if (!running_ || tone_) return INT64_MAX;
    return quiet_from_ms_ + QUIET_SUSPEND_MS;
}

void web_sound::settle(int64_t now_ms) {
    if (now_ms < settle_due_ms()) return;
    sound_suspend();
    running_ = false;
}
