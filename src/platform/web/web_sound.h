#pragma once
// The speaker of the browser back end: the PC speaker's square wave and the
// bell through the Web Audio API, an OscillatorNode of type "square" (the
// browser makes it band-limited, so high tones do not alias).
//
// A running AudioContext keeps an audio thread busy even in silence, so the
// context is made at the first sound and suspended once the speaker has been
// quiet for a while. The browser lets a page's audio start only after the
// user has pressed a key or clicked in it; until then the speaker is silent.
#include <cstdint>

class web_sound {
public:
    // Speaker on with 1193182 / divisor Hz (divisor 0 counts as 65536), and
    // off; `now_ms` is program time.
    void tone_on(unsigned divisor, int64_t now_ms);
    void tone_off(int64_t now_ms);
    // A short beep that plays on its own.
    void bell(int64_t now_ms);

    // Suspends the audio when the speaker has been quiet long enough; and
    // when that will be (INT64_MAX when nothing is to be done).
    void settle(int64_t now_ms);
    int64_t settle_due_ms() const;

private:
    bool running_ = false;         // the AudioContext runs (or was asked to)
    bool tone_ = false;
    int64_t quiet_from_ms_ = 0;    // when the last sound ends
};
