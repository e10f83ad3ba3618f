// The soak replay as a benchmark: the four-train sequence of the soak test
// (tests/soak-sequence.script, recorded here on the demo layout) replayed by
// Run Sequence Forever for an hour of program time on the headless machine.
// Reported as program seconds run per wall second (sim_s_per_wall_s); the
// goal is 1000 or more.
#include "layrun/config/layout_model.h"
#include "layrun/files/layout_file.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/menu.h"
#include "layrun/shell/startup.h"
#include "layrun/shell/title.h"
#include "layrun/sim/auto_run.h"
#include "platform/platform.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int64_t SOAK_MS = 60 * 60 * 1000;

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Starts a fresh headless machine on `script` (a file of the current folder).
void start(const char* script) { start_headless({"--script", script}); }

// A scratch folder with the demo layout in which the soak sequence is
// recorded by layrun's own menus; it is the current folder while the
// benchmark runs, and is removed afterwards.
struct soak_folder : scratch_folder {
    std::unique_ptr<auto_sequence> sequence = std::make_unique<auto_sequence>();

    soak_folder() : scratch_folder("layrun-soak", {"DEMO.LYT", "DEMO.SCR"}) {
        if (!error.empty()) return;
        std::error_code ec;
        fs::copy_file(LAYRUN_SOAK_SCRIPT, dir / "record.script", ec);
        if (ec) {
            error = "cannot set up " + dir.string() + ": " + ec.message();
            return;
        }
        start("record.script");
        try {
            load_settings();
            title_screen();
            main_menu();
        } catch (const bench_exit& e) {
            if (e.status != 0) error = "recording the soak sequence ended with status " + std::to_string(e.status);
        }
        if (error.empty() && read_sequence("SOAK.ATO", *sequence) != -1) error = "SOAK.ATO was not recorded";
        write_text("replay.script", "key 3\nkey Space\nwait " + std::to_string(SOAK_MS) + "\nkey Esc\n");
    }
};

void BM_soak_replay_hour(benchmark::State& state) {
    const char* env = std::getenv("LAYRUN_BENCH_REAL_CLOCK");
    if (env && *env && std::strcmp(env, "0") != 0) {
        state.SkipWithError("replays on the headless machine; run without LAYRUN_BENCH_REAL_CLOCK");
        return;
    }
    void (*hook)(int) = platform_exit_hook;
    platform_exit_hook = throw_exit;
    {
        soak_folder folder;
        if (!folder.error.empty()) state.SkipWithError(folder.error.c_str());
        auto_sequence& s = *folder.sequence;
        double program_s = 0;
        for (auto _ : state) {
            if (!folder.error.empty()) break;
            state.PauseTiming();
            start("replay.script");
            load_settings();
            bool ready = read_layout_file("DEMO.LYT", layout) == -1 &&
                         read_image_file("DEMO.SCR", layout.screen_image) == -1;
            const int64_t from_ms = program_time_ms();
            state.ResumeTiming();
            if (!ready || run_simulation(RUN_REPLAY_FOREVER, s) != 1) {
                state.SkipWithError("the replay did not run");
                break;
            }
            program_s += static_cast<double>(program_time_ms() - from_ms) / 1000.0;
        }
        state.counters["sim_s_per_wall_s"] = benchmark::Counter(program_s, benchmark::Counter::kIsRate);
        // The machine the other benchmarks run on: one that never runs out of input.
        write_text("long.script", "wait 1000000000\n");
        start("long.script");
        load_settings();
        release_plane_buffers();
    }
    platform_exit_hook = hook;
}
BENCHMARK(BM_soak_replay_hour)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
