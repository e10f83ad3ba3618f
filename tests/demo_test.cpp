// The shipped samples: the demo layout and sequence that the build draws and
// records with layrun itself, read back in their formats, and the sequence
// replayed as the self-running demonstration.
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/files/layout_file.h"
#include "layrun/screen/fonts.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"
#include "layrun/sim/auto_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The run folder as `make run` fills it: the samples and the picture libraries.
std::map<std::string, std::string> run_folder() {
    std::map<std::string, std::string> files;
    for (const char* dir : {LAYRUN_SAMPLES, LAYRUN_PICTURES})
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().extension() != ".png")
                files[entry.path().filename().string()] = host_bytes(entry.path());
    return files;
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Demo, LayoutAndSequenceReadInTheirFormats) {
    auto files = run_folder();
    ASSERT_EQ(files["DEMO.LYT"].size(), static_cast<size_t>(LAYOUT_FILE_BYTES));
    ASSERT_EQ(files["DEMO.SCR"].size(), static_cast<size_t>(IMAGE_FILE_BYTES));
    ASSERT_EQ(files["DEMO.ATO"].size(), static_cast<size_t>(AUTO_FILE_BYTES));
    start_machine("", files);
    load_settings();
    ASSERT_EQ(read_layout_file("DEMO.LYT", track_grid, switch_pos, label_pos), -1);
    ASSERT_EQ(read_image_file("DEMO.SCR", screen_image), -1);

    // Four switches a..d, each naming a switch cell with its label on empty
    // ground beside it; no other letter in use.
    for (int k = 0; k < SWITCH_LETTERS; ++k) {
        SCOPED_TRACE(static_cast<char>('a' + k));
        if (k >= 4) {
            EXPECT_FALSE(letter_in_use(k));
            continue;
        }
        ASSERT_TRUE(letter_in_use(k));
        uint8_t code = grid_cell(switch_pos[k][0], switch_pos[k][1]);
        EXPECT_GE(code, CELL_SWITCH_H_WS);
        EXPECT_LE(code, CELL_SWITCH_V_NE);
        EXPECT_EQ(grid_cell(label_pos[k][0], label_pos[k][1]), CELL_EMPTY);
        EXPECT_LE(std::abs(label_pos[k][0] - switch_pos[k][0]), 1);
        EXPECT_LE(std::abs(label_pos[k][1] - switch_pos[k][1]), 1);
    }
    int stations = 0, reversing = 0;
    for (int i = 0; i < GRID_CELLS; ++i) {
        stations += track_grid[i] == CELL_STATION;
        reversing += track_grid[i] == CELL_REVERSE;
        EXPECT_LE(track_grid[i], CELL_STATION) << "cell " << i;
    }
    EXPECT_EQ(stations, 3);
    EXPECT_EQ(reversing, 2);

    // Three trains, each car placed on a track cell, and the last event an Esc,
    // which a replay forever takes as the restart.
    auto sequence = std::make_unique<auto_sequence>();
    ASSERT_EQ(read_sequence("DEMO.ATO", *sequence), -1);
    EXPECT_EQ(sequence->train_count, 3);
    for (int t = 0; t < 3; ++t) {
        for (int car = 0; car < sequence->car_counts[t]; ++car) {
            int x = sequence->start_pos[2 * (4 * car + t)], y = sequence->start_pos[2 * (4 * car + t) + 1];
            uint8_t code = grid_cell(x / 8, y / 8);
            EXPECT_TRUE(code >= 1 && code < CELL_REVERSE) << "train " << t << " car " << car << " on code " << +code;
        }
    }
    int last_key = -1;
    for (int i = 0; i + 1 < SEQUENCE_EVENT_WORDS && sequence->events[i] != 0;) {
        last_key = sequence->events[i + 1];
        bool train_key = last_key == '/' || last_key == '+' || last_key == '-' || last_key == 331 || last_key == 333;
        i += train_key ? 3 : 2;
    }
    EXPECT_EQ(last_key, 27);
}

// File > Load DEMO, Run > Auto > Load Sequence DEMO, Run Sequence Forever at
// speed Fast for ten minutes of program time, Esc; then the layout tool shows
// the picture, which must be the one shown before the run.
TEST(Demo, ReplaysForeverForTenMinutesWithoutACrash) {
    const std::string load = "key Space\nkey Right\nkey Down\nkey Down 2\nkey Enter\nkey Enter\nkey Space\n";
    const std::string show_layout = "key Right 2\nkey Down\nkey Enter\n";
    std::ostringstream script;
    script << load << show_layout << "dump before.pix\nkey Esc\n"
           << "key Right 3\nkey Down\nkey Down\nkey Enter\n"            // Run > Auto
           << "key Down 4\nkey Enter\nkey Enter\nkey Space\n"           // Load Sequence DEMO
           << "key Up 2\nkey Enter\nkey 3\nkey Space\n"                 // Run Sequence Forever, Fast
           << "wait 600000\ndump running.pix\nkey Esc\nkey Esc\n"
           << show_layout << "dump after.pix\nkey Esc\n"
           << "key Right\nkey Down\nkey Down 5\nkey Enter\n";          // File > Quit
    run_result r = run_layrun(script.str(), run_folder(), {"--sound-log", "sound.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string sounds = r.file("sound.log");
    EXPECT_EQ(count_of(sounds, " tone 57344 "), 0) << "a crash";
    // Eight switch throws a pass, each pass about 66 s: nine passes at least
    // began, so the run did restart from the recorded start.
    EXPECT_GE(count_of(sounds, " tone 54272 "), 8 * 9);
    // Still three trains in the status column's count (x 312..319, y 80..87).
    std::string running = r.file("running.pix");
    ASSERT_EQ(running.size(), 200u * 321u);
    std::string digit, three;
    for (int y = 80; y < 88; ++y) {
        digit += running.substr(static_cast<size_t>(y) * 321 + 312, 8);
        for (int k = 0; k < 8; ++k) three += (big_font[('3' - 32) * 8 + (y - 80)] & (0x80 >> k)) ? '1' : '0';
    }
    EXPECT_EQ(digit, three);
    std::string before = r.file("before.pix");
    ASSERT_EQ(before.size(), 200u * 321u);
    EXPECT_EQ(r.file("after.pix"), before);
}

}  // namespace
