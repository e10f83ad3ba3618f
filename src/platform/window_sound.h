#pragma once
// The speaker of the window back end: a square wave of the PC speaker's pitch
// and a short bell, played through an SDL audio device. Used only by
// backend_window.cpp, on the program's thread; the audio callback runs on
// SDL's audio thread and sees the state only under the device lock.
#include <SDL.h>

#include <cstdint>

class window_sound {
public:
    // Opens the default audio device; without one the speaker is silent and
    // one line on standard error says so.
    void open();
    void close();
    // Speaker on with 1193182 / divisor Hz (divisor 0 counts as 65536), and off.
    void tone_on(unsigned divisor);
    void tone_off();
    // A short beep that plays on its own.
    void bell();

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
    SDL_AudioDeviceID device_ = 0;
    state state_;
};
