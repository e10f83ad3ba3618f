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

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int64_t SOAK_MS = 60 * 60 * 1000;

struct bench_exit {
    int status;
};
[[noreturn]] void throw_exit(int status) { throw bench_exit{status}; }

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Starts a fresh headless machine on `script` (a file of the current folder).
void start(const char* script) {
    std::string a0 = "layrun_bench", a1 = "--headless", a2 = "--script", a3 = script;
    char* args[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    platform_start(4, args, "layrun_bench");
}

// A scratch folder with the demo layout in which the soak sequence is
// recorded by layrun's own menus; it is the current folder while the
// benchmark runs, and is removed afterwards.
struct soak_folder {
    fs::path dir, before;
    std::unique_ptr<auto_sequence> sequence = std::make_unique<auto_sequence>();
    std::string error;

    soak_folder() {
        before = fs::current_path();
        std::string templ = (fs::temp_directory_path() / "layrun-soak-XXXXXX").string();
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back(0);
        if (!mkdtemp(name.data())) {
            error = "cannot make a scratch folder";
            return;
        }
        dir = name.data();
        std::error_code ec;
        for (const char* file : {"DEMO.LYT", "DEMO.SCR"}) fs::copy_file(fs::path(LAYRUN_SAMPLES) / file, dir / file, ec);
        fs::copy_file(LAYRUN_SOAK_SCRIPT, dir / "record.script", ec);
        if (ec || chdir(dir.c_str()) != 0) {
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
    ~soak_folder() {
        if (chdir(before.c_str()) != 0) return;
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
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
