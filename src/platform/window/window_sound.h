#pragma once
// The speaker of the window back end: a square wave of the PC speaker's pitch
// and a short bell, played through an SDL audio device. Used only by
// backend_window.cpp, on the program's thread; the audio callback runs on
// SDL's audio thread and sees the state only under the device lock.
//
// An open audio device wakes its thread a hundred times a second even when
// it plays silence, so the device is opened at the first sound and closed
// again once the speaker has been quiet for a while.
#include <SDL.h>

#include <cstdint>

class window_sound {
public:
    // Sets up SDL's audio; without a device the speaker is silent and one
    // line on standard error says so.
    void open();
    void close();
    // Speaker on with 1193182 / divisor Hz (divisor 0 counts as 65536), and
    // off; `now_ms` is program time.
    void tone_on(unsigned divisor, int64_t now_ms);
    void tone_off(int64_t now_ms);
    // A short beep that plays on its own.
    void bell(int64_t now_ms);

    // Closes the device when the speaker has been quiet long enough; and
    // when that will be (INT64_MAX when nothing is to be done).
    void settle(int64_t now_ms);
    int64_t settle_due_ms() const;

    // What the audio callback plays.
    struct state {
        int rate = 44100;
        bool tone = false;
        double tone_step = 0;    // cycles per sample
        double tone_phase = 0;
        int bell_left = 0;       // samples of the bell still to play
        double bell_step = 0;
        double bell_phase = 0;
    };

private:
    bool start_device();

    bool available_ = false;       // an audio device can be opened
    SDL_AudioDeviceID device_ = 0;
    state state_;
    int64_t quiet_from_ms_ = 0;    // when the last sound ends
};
