// Benchmarks of train runs: one step of a train, one tick of four trains of
// four cars, and (with the real clock) the tick period at each layout speed.
//
// By default the program runs on the headless machine, whose time is
// virtual: a tick's pause then costs nothing and the tick benchmark measures
// the work of a tick. With LAYRUN_BENCH_REAL_CLOCK=1 it runs on the window
// back end and its real clock instead (without a display, also set
// SDL_VIDEODRIVER=dummy); only then does the pacing benchmark run.
#include "g2/g2.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/track_pieces.h"
#include "layrun/shell/startup.h"
#include "layrun/sim/run_state.h"
#include "platform/platform.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool real_clock = false;
uint16_t scratch_events[SEQUENCE_EVENT_WORDS];

void lay(int code, int col, int row) {
    draw_pattern(piece_patterns[code], 1, 8 * col + 4, 8 * row + 3, 0, 1);
    grid_cell(col, row) = static_cast<uint8_t>(code);
}

// Four shuttle tracks, rows 4, 9, 14 and 19: straight from column 2 to 37
// between two reversing blocks, so that trains run for ever. Train t of four
// cars stands on row 4 + 5 t heading east, class 4 (a move every tick).
void four_shuttles() {
    display_mode = 5;
    setmode(5);
    std::memset(layout.track_grid, 0, sizeof layout.track_grid);
    for (int t = 0; t < MAX_TRAINS; ++t) {
        const int row = 4 + 5 * t;
        lay(CELL_REVERSE, 1, row);
        for (int col = 2; col <= 36; ++col) lay(CELL_STRAIGHT_H, col, row);
        lay(CELL_REVERSE, 37, row);
    }
    for (train_record& train : run.trains)
        for (auto& xy : train.car_pos) xy[0] = xy[1] = NO_CAR;
    for (int t = 0; t < MAX_TRAINS; ++t) {
        cursor_x = static_cast<int16_t>(8 * (10 + 3 * t) + 4);
        cursor_y = static_cast<int16_t>(8 * (4 + 5 * t) + 3);
        run.trains[t].car_dir[0] = 3;
        place_train(10 + 3 * t, 4 + 5 * t, 4, run.trains[t]);
        draw_cursor();   // place_train shows the cursor again; it is no part of the run
        run.trains[t].car_count = 4;
        run.trains[t].speed_class = 4;
        run.trains[t].countdown = 0;
        run.trains[t].halted = 0;
        run.trains[t].loaded = 0;
        run.trains[t].crashed = 0;
        run.slot_train[t] = static_cast<uint8_t>(t);
    }
}

// A manual run of the four shuttles at `speed`, ready for its first tick.
void prepare_run(int speed) {
    four_shuttles();
    run.mode = RUN_MANUAL;
    run.layout_speed = speed;
    run.trains_running = MAX_TRAINS;
    run.event_list = scratch_events;
    run.event_index = 0;
    run.recording = false;
    run.quit = false;
    start_tick_schedule();
}

void BM_step_train(benchmark::State& state) {
    four_shuttles();
    for (auto _ : state)
        benchmark::DoNotOptimize(step_train(run.trains[0], 4, -1));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4);   // cars moved
}
BENCHMARK(BM_step_train);

void BM_tick_four_trains(benchmark::State& state) {
    if (real_clock) {
        state.SkipWithError("measures the work of a tick on the headless machine; run without LAYRUN_BENCH_REAL_CLOCK");
        return;
    }
    prepare_run(4);
    for (auto _ : state) run_tick();
}
BENCHMARK(BM_tick_four_trains);

// The real duration of a tick at layout speed 1 (Slowest) .. 4 (Fastest):
// it should come out as 5 ms plus 42 ms per speed step below Fastest.
void BM_tick_period(benchmark::State& state) {
    if (!real_clock) {
        state.SkipWithError("needs the real clock: set LAYRUN_BENCH_REAL_CLOCK=1 (and SDL_VIDEODRIVER=dummy)");
        return;
    }
    prepare_run(static_cast<int>(state.range(0)));
    for (auto _ : state) run_tick();
    state.counters["expected_ms"] = 5 + (4 - static_cast<double>(state.range(0))) * 42;
}
BENCHMARK(BM_tick_period)->DenseRange(1, 3)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(40);
// Fastest over more ticks: the window lets the ticks of one display frame
// come due together, so that the last of a short series may end up to a
// frame late; over 800 ticks that is under 0.5%.
BENCHMARK(BM_tick_period)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(800);

// A script for the headless machine that keeps it from ever running out of
// input: one long wait.
std::string write_long_script() {
    std::string path = "layrun_bench.script";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs("wait 1000000000\n", f);
        std::fclose(f);
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* env = std::getenv("LAYRUN_BENCH_REAL_CLOCK");
    real_clock = env && *env && std::strcmp(env, "0") != 0;
    std::string script = real_clock ? "" : write_long_script();
    std::string a0 = "layrun_bench", a1 = "--headless", a2 = "--script";
    char* args[] = {a0.data(), a1.data(), a2.data(), script.data(), nullptr};
    platform_start(real_clock ? 1 : 4, args, "layrun_bench");
    load_settings();
    release_plane_buffers();
    if (!real_clock) std::remove(script.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
