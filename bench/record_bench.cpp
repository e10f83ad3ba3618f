// The cost of a recording of the screen (--record): the demo sequence
// (DEMO.ATO on DEMO) replayed by Run Sequence Forever at Fast for a minute of
// program time on the headless machine, without a recording (Arg 0) and
// with one (Arg 1). Each reports the CPU it took per minute of the demo
// (cpu_ms_per_demo_minute); the recorded one also the GIF's size
// (gif_bytes_per_minute) and its frames (frames_per_minute, counted with
// giflib's reader). The difference of the two CPU figures, over the minute,
// is the share of a core that recording the demo costs (the window shows
// the same frames in real time; bench/window/recording.sh measures it there).
#include "layrun/config/layout_model.h"
#include "layrun/files/layout_file.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"
#include "layrun/sim/auto_run.h"
#include "platform/platform.h"
#include "platform/screen_recording.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int64_t DEMO_MS = 60 * 1000;

double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

int gif_frames(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return -1;
    const int frames = DGifSlurp(gif) == GIF_OK ? gif->ImageCount : -1;
    DGifCloseFile(gif, &error);
    return frames;
}

// A scratch folder with the demo layout and sequence and the scripts the
// benchmark plays.
struct demo_folder : scratch_folder {
    demo_folder() : scratch_folder("layrun-record", {"DEMO.LYT", "DEMO.SCR", "DEMO.ATO"}) {
        if (!error.empty()) return;
        // Fast (3), then any key; the minute; Esc.
        std::ofstream("replay.script") << "key 3\nkey Space\nwait " << DEMO_MS << "\nkey Esc\n";
        std::ofstream("long.script") << "wait 1000000000\n";
    }
};

void BM_record_demo_minute(benchmark::State& state) {
    const bool recorded = state.range(0) != 0;
    void (*hook)(int) = platform_exit_hook;
    platform_exit_hook = throw_exit;
    {
        demo_folder folder;
        if (!folder.error.empty()) state.SkipWithError(folder.error.c_str());
        auto sequence = std::make_unique<auto_sequence>();
        double cpu = 0, bytes = 0, frames = 0;
        int runs = 0;
        for (auto _ : state) {
            if (!folder.error.empty()) break;
            state.PauseTiming();
            std::vector<std::string> args = {"--script", "replay.script"};
            if (recorded) args.insert(args.end(), {"--record", "demo.gif"});
            start_headless(args);
            load_settings();
            const bool ready = read_layout_file("DEMO.LYT", layout) == -1 &&
                               read_image_file("DEMO.SCR", layout.screen_image) == -1 &&
                               read_sequence("DEMO.ATO", *sequence) == -1;
            state.ResumeTiming();
            const double from = cpu_ms();
            if (!ready || run_simulation(RUN_REPLAY_FOREVER, *sequence) != 1) {
                state.SkipWithError("the replay did not run");
                break;
            }
            recording_stop(program_time_ms());
            cpu += cpu_ms() - from;
            state.PauseTiming();
            if (recorded) {
                std::error_code ec;
                bytes += static_cast<double>(fs::file_size("demo.gif", ec));
                frames += gif_frames("demo.gif");
            }
            ++runs;
            state.ResumeTiming();
        }
        if (runs > 0) {
            state.counters["cpu_ms_per_demo_minute"] = cpu / runs;
            if (recorded) {
                state.counters["gif_bytes_per_minute"] = bytes / runs;
                state.counters["frames_per_minute"] = frames / runs;
            }
        }
        start_headless({"--script", "long.script"});
        load_settings();
        release_plane_buffers();
    }
    platform_exit_hook = hook;
}
BENCHMARK(BM_record_demo_minute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
