// Benchmarks of what the window shows: rendering video memory into host
// pixels, and drawing a frame into a 960 x 720 window (the default window on a
// 1280 x 1024 desktop) through SDL's software scaling, whole and as the small
// change of a moving train. SDL's window-less video driver stands in for the
// display; the cost is the program's, the display server's copy is not in it.
#include "platform/render.h"
#include "platform/video.h"
#include "platform/window/window_picture.h"

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

namespace {

void BM_render_graphics_screen(benchmark::State& state) {
    video_set_mode(static_cast<int>(state.range(0)));
    std::vector<uint32_t> out(640 * 200);
    int w = 0, h = 0;
    for (auto _ : state) {
        render_screen(out.data(), &w, &h, render_overlay{});
        benchmark::DoNotOptimize(out.data());
    }
    video_set_mode(3);
}
BENCHMARK(BM_render_graphics_screen)->Arg(5)->Arg(13);

// A window with the picture attached, for the frame benchmarks.
struct test_window {
    SDL_Window* window = nullptr;
    window_picture picture;
    bool open() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        window = SDL_CreateWindow("bench", 0, 0, 960, 720, SDL_WINDOW_HIDDEN);
        return window && picture.attach_surface(window);
    }
    ~test_window() {
        picture.detach();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void BM_frame_whole(benchmark::State& state) {
    test_window t;
    if (!t.open()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::vector<uint32_t> screen(320 * 200, 0x55FFFF);
    for (auto _ : state) t.picture.show(screen.data(), 320, 200, true);
}
BENCHMARK(BM_frame_whole)->Unit(benchmark::kMicrosecond);

// One car of a train moves a pixel: an 8 x 3 block changes on one row of track.
void BM_frame_train_step(benchmark::State& state) {
    test_window t;
    if (!t.open()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::vector<uint32_t> screen(320 * 200, 0);
    t.picture.show(screen.data(), 320, 200, true);
    int x = 0;
    for (auto _ : state) {
        for (int y = 98; y < 101; ++y)
            for (int k = 0; k < 8; ++k) screen[y * 320 + (x + k) % 312] ^= 0xFF5555;
        x = (x + 1) % 312;
        t.picture.show(screen.data(), 320, 200, false);
    }
}
BENCHMARK(BM_frame_train_step)->Unit(benchmark::kMicrosecond);

}  // namespace
