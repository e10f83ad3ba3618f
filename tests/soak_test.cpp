// A long run: four trains on the demo layout, recorded by the real layrun
// from tests/soak-sequence.script, then replayed by Run Sequence Forever for
// an hour of program time by layrun's own main loop in this process. The
// process's resident size stays flat from the first minute on, no train
// crashes in any pass, every pass begins again from the recorded start, and
// after Esc the layout is the picture it was before the run.
#include "harness.h"
#include "layrun/screen/fonts.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/menu.h"
#include "layrun/shell/startup.h"
#include "layrun/shell/title.h"
#include "layrun/sim/run_state.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the heap's bytes in use (its allocator
// interface; g++ ships the runtime without the header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int64_t MINUTE_MS = 60 * 1000;
constexpr int64_t SOAK_MS = 60 * MINUTE_MS;
constexpr long RSS_SLACK_KB = 1024;

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

#if defined(__SANITIZE_ADDRESS__)
// Built with AddressSanitizer, the resident size grows with the blocks its
// quarantine keeps after they are freed, so it says nothing of the program:
// the heap's bytes in use do, in kB.
long resident_kb() { return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024); }
#else
// The resident size of this process in kB (VmRSS), read without taking any
// memory from the heap, so that the reading itself does not move it; -1 when
// it cannot be read.
long resident_kb() {
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return -1;
    buf[n] = 0;
    const char* line = std::strstr(buf, "VmRSS:");
    return line ? std::strtol(line + 6, nullptr, 10) : -1;
}
#endif

// What the tick hook sees of the replay.
struct soak_watch {
    int64_t start_ms = -1;         // program time of the first tick
    int64_t next_sample_ms = 0;
    std::vector<long> rss_kb;      // after each simulated minute; room made beforehand
    int fewest_trains = 99;
    bool freight_seen[MAX_TRAINS] = {};
};
soak_watch watch;

void watch_tick() {
    const int64_t now = program_time_ms();
    if (watch.start_ms < 0) {
        watch.start_ms = now;
        watch.next_sample_ms = now + MINUTE_MS;
    }
    if (now >= watch.next_sample_ms && watch.rss_kb.size() < watch.rss_kb.capacity()) {
        watch.rss_kb.push_back(resident_kb());
        watch.next_sample_ms += MINUTE_MS;
    }
    watch.fewest_trains = std::min(watch.fewest_trains, run.trains_running);
    for (int t = 0; t < MAX_TRAINS; ++t) watch.freight_seen[t] |= run.trains[t].loaded != 0;
}

// The sample files and the picture libraries, as `make run` puts them in
// the run folder, without the demo sequence.
std::map<std::string, std::string> demo_folder() {
    std::map<std::string, std::string> files;
    for (const char* dir : {LAYRUN_SAMPLES, LAYRUN_PICTURES})
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().extension() != ".png" && entry.path().extension() != ".ATO")
                files[entry.path().filename().string()] = host_bytes(entry.path());
    return files;
}

// The 8 x 8 cell of the status column at y 80..87 (the train count) in a .pix
// dump, and the big font's picture of `digit`, as rows of 0s and 1s.
std::string train_count_cell(const std::string& pix) {
    std::string cell;
    for (int y = 80; y < 88; ++y) cell += pix.substr(static_cast<size_t>(y) * 321 + 312, 8);
    return cell;
}

std::string big_digit(char digit) {
    std::string cell;
    for (int y = 0; y < 8; ++y)
        for (int k = 0; k < 8; ++k) cell += (big_font[(digit - 32) * 8 + y] & (0x80 >> k)) ? '1' : '0';
    return cell;
}

TEST(Soak, FourTrainsReplayForAnHourWithFlatMemory) {
    // The sequence, recorded by the layrun binary as a user would.
    const std::filesystem::path script_path = std::filesystem::path(__FILE__).parent_path() / "soak-sequence.script";
    const std::string record_script = host_bytes(script_path);
    ASSERT_FALSE(record_script.empty()) << script_path;
    auto folder = demo_folder();
    run_result recorded = run_layrun(record_script, folder);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::string sequence = recorded.file("SOAK.ATO");
    ASSERT_EQ(sequence.size(), 18089u);
    ASSERT_EQ(sequence[0], 4) << "the train count";
    folder["SOAK.ATO"] = sequence;

    // File > Load DEMO; the layout tool shows the picture; Run > Auto > Load
    // Sequence SOAK, Run Sequence Forever at Fast for an hour, Esc; the
    // picture again; File > Quit.
    const std::string load = "key Space\nkey Right\nkey Down\nkey Down 2\nkey Enter\nkey Enter\nkey Space\n";
    const std::string show_layout = "key Right 2\nkey Down\nkey Enter\n";
    std::ostringstream script;
    script << load << show_layout << "dump before.pix\nkey Esc\n"
           << "key Right 3\nkey Down\nkey Down\nkey Enter\n"
           << "key Down 4\nkey Enter\nkey Enter\nkey Space\n"
           << "key Up 2\nkey Enter\nkey 3\nkey Space\n"
           << "wait " << SOAK_MS << "\ndump running.pix\nkey Esc\nkey Esc\n"
           << show_layout << "dump after.pix\nkey Esc\n"
           << "key Right\nkey Down\nkey Down 5\nkey Enter\n";

    watch = soak_watch{};
    watch.rss_kb.reserve(2 * SOAK_MS / MINUTE_MS);
    tick_hook = watch_tick;
    start_machine(script.str(), folder, {"--sound-log", "sound.log"});
    int status = -1;
    try {
        load_settings();
        title_screen();
        main_menu();
    } catch (const program_exit& e) {
        status = e.status;
    }
    tick_hook = nullptr;
    const long rss_at_end_kb = resident_kb();
    release_plane_buffers();
    ASSERT_EQ(status, 0);

    // An hour of ticks of 47 ms (layout speed Fast), less the moments
    // between the passes.
    const int64_t run_ms = static_cast<int64_t>(run.ticks_run) * 47;
    EXPECT_GT(run_ms, SOAK_MS * 9 / 10);
    EXPECT_LE(run_ms, SOAK_MS);

    // Memory: flat from the first minute to the end.
    ASSERT_GE(watch.rss_kb.size(), 50u);
    ASSERT_GT(watch.rss_kb.front(), 0);
    ASSERT_GT(rss_at_end_kb, 0);
    const long first_minute_kb = watch.rss_kb.front();
    for (size_t m = 0; m < watch.rss_kb.size(); ++m)
        EXPECT_LE(watch.rss_kb[m] - first_minute_kb, RSS_SLACK_KB) << "after minute " << m + 1;
    EXPECT_LE(rss_at_end_kb - first_minute_kb, RSS_SLACK_KB) << "at the end";

    // No crash: no crash tone, and four trains at every tick and at the end.
    std::string sounds = read_scratch_file("sound.log");
    EXPECT_EQ(count_of(sounds, " tone 57344 "), 0) << "a crash";
    EXPECT_EQ(watch.fewest_trains, 4);
    const std::string running = read_scratch_file("running.pix");
    ASSERT_EQ(running.size(), 200u * 321u);
    EXPECT_EQ(train_count_cell(running), big_digit('4'));
    // Every pass ran whole from the recorded start: each throws its four
    // switches, and a pass is 1400 ticks of 47 ms (65.8 s), so that the hour
    // holds 54 whole passes at least.
    EXPECT_GE(count_of(sounds, " tone 54272 "), 4 * 54);
    EXPECT_TRUE(watch.freight_seen[1]) << "train 2 never loaded";
    EXPECT_TRUE(watch.freight_seen[2]) << "train 3 never loaded";

    const std::string before = read_scratch_file("before.pix");
    ASSERT_EQ(before.size(), 200u * 321u);
    EXPECT_EQ(read_scratch_file("after.pix"), before);
}

}  // namespace
