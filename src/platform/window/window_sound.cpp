// The window back end's speaker: a square wave averaged over each sample, so
// that tones near or above the sample rate do not alias into loud whistles.
#include "window_sound.h"

#include "window_quiet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double PIT_HZ = 1193182.0;
constexpr double VOLUME = 0.2;
constexpr double BELL_HZ = 896.0;
constexpr int BELL_MS = 120;

// The integral over [0, x) cycles of a square wave that is high for the first
// half of every cycle.
double high_time(double x) {
    double whole = std::floor(x);
    return whole * 0.5 + std::min(x - whole, 0.5);
}

// One sample of a square wave (-1..1) averaged over the sample's duration.
double square_sample(double& phase, double step) {
    double high = (high_time(phase + step) - high_time(phase)) / step;
    phase += step;
    phase -= std::floor(phase);
    return 2.0 * high - 1.0;
}

void SDLCALL audio_callback(void* user, Uint8* stream, int len) {
    auto* s = static_cast<window_sound::state*>(user);
    int n = len / static_cast<int>(sizeof(int16_t));
    for (int i = 0; i < n; ++i) {
        double v = 0;
        if (s->tone) v += square_sample(s->tone_phase, s->tone_step);
        if (s->bell_left > 0) {
            v += square_sample(s->bell_phase, s->bell_step);
            --s->bell_left;
        }
        v = std::clamp(v * VOLUME, -1.0, 1.0);
        auto sample = static_cast<int16_t>(std::lround(v * 32767.0));
        std::memcpy(stream + i * sizeof(int16_t), &sample, sizeof sample);
    }
}

}  // namespace

// How long the speaker stays quiet before the device is closed.
constexpr int QUIET_CLOSE_MS = 3000;

void window_sound::open() {
    if (quietly([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); }) != 0) {
        std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
        return;
    }
    // Once now, so that a machine without sound says so at the start.
    available_ = true;
    if (!start_device()) {
        available_ = false;
        std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    quiet_from_ms_ = 0;
}

bool window_sound::start_device() {
    if (device_) return true;
    if (!available_) return false;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = audio_callback;
    want.userdata = &state_;
    device_ = quietly([&] { return SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE); });
    if (!device_) return false;
    state_ = state{};
    state_.rate = have.freq > 0 ? have.freq : 44100;
    state_.bell_step = BELL_HZ / state_.rate;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void window_sound::close() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void window_sound::tone_on(unsigned divisor, int64_t /*now_ms*/) {
    if (!start_device()) return;
    double hz = PIT_HZ / (divisor == 0 ? 65536.0 : static_cast<double>(divisor));
    SDL_LockAudioDevice(device_);
    state_.tone_step = hz / state_.rate;
    state_.tone = true;
    SDL_UnlockAudioDevice(device_);
}

void window_sound::tone_off(int64_t now_ms) {
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    state_.tone = false;
    state_.tone_phase = 0;
    SDL_UnlockAudioDevice(device_);
    quiet_from_ms_ = std::max(quiet_from_ms_, now_ms);
}

void window_sound::bell(int64_t now_ms) {
    if (!start_device()) return;
    SDL_LockAudioDevice(device_);
    state_.bell_left = state_.rate * BELL_MS / 1000;
    state_.bell_phase = 0;
    SDL_UnlockAudioDevice(device_);
    quiet_from_ms_ = std::max(quiet_from_ms_, now_ms + BELL_MS);
}

int64_t window_sound::settle_due_ms() const {
    if (!device_ || state_.tone) return INT64_MAX;
    return quiet_from_ms_ + QUIET_CLOSE_MS;
}

void window_sound::settle(int64_t now_ms) {
    if (now_ms >= settle_due_ms()) close();
}
