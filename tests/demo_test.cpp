// The shipped samples: the demo layouts (DEMO in 4 colours, DEMOEGA in 16)
// and the sequence that the build draws and records with layrun itself, read
// back in their formats, and the sequence replayed on each as the
// self-running demonstration.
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
#include <vector>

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

// The colour numbers of an image file's pixels, row by row (y * 320 + x).
std::vector<int> image_pixels(const std::string& file) {
    std::vector<int> p(320 * 200, 0);
    for (int i = 0; i < 200; ++i) {
        const int y = i < 100 ? 2 * i : 2 * (i - 100) + 1;
        for (int m = 0; m < 160; ++m) {
            const auto b = static_cast<unsigned char>(file[static_cast<size_t>(1 + FILE_HEADER_BYTES + 160 * i + m)]);
            p[static_cast<size_t>(320 * y + 2 * m)] = b >> 4;
            p[static_cast<size_t>(320 * y + 2 * m + 1)] = b & 15;
        }
    }
    return p;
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
    ASSERT_EQ(files["DEMOEGA.LYT"].size(), static_cast<size_t>(LAYOUT_FILE_BYTES));
    ASSERT_EQ(files["DEMOEGA.SCR"].size(), static_cast<size_t>(IMAGE_FILE_BYTES));
    start_machine("", files);
    load_settings();
    ASSERT_EQ(read_layout_file("DEMO.LYT", layout), -1);
    ASSERT_EQ(read_image_file("DEMO.SCR", layout.screen_image), -1);

    // Four switches a..d, each naming a switch cell with its label on empty
    // ground beside it; no other letter in use.
    for (int k = 0; k < SWITCH_LETTERS; ++k) {
        SCOPED_TRACE(static_cast<char>('a' + k));
        if (k >= 4) {
            EXPECT_FALSE(letter_in_use(k));
            continue;
        }
        ASSERT_TRUE(letter_in_use(k));
        uint8_t code = grid_cell(layout.switch_pos[k][0], layout.switch_pos[k][1]);
        EXPECT_GE(code, CELL_SWITCH_H_WS);
        EXPECT_LE(code, CELL_SWITCH_V_NE);
        EXPECT_EQ(grid_cell(layout.label_pos[k][0], layout.label_pos[k][1]), CELL_EMPTY);
        EXPECT_LE(std::abs(layout.label_pos[k][0] - layout.switch_pos[k][0]), 1);
        EXPECT_LE(std::abs(layout.label_pos[k][1] - layout.switch_pos[k][1]), 1);
    }
    int stations = 0, reversing = 0;
    for (int i = 0; i < GRID_CELLS; ++i) {
        stations += layout.track_grid[i] == CELL_STATION;
        reversing += layout.track_grid[i] == CELL_REVERSE;
        EXPECT_LE(layout.track_grid[i], CELL_STATION) << "cell " << i;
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

// The two demo layouts are one drawing in two sets of colours: one track
// plan, the same pixels drawn (a trace that only one of them holds, such as
// a cursor left in the picture, shows here), DEMO in the CGA colours and
// DEMOEGA's scenery from the EGA libraries. Neither holds anything in the
// status column, which would print.
TEST(Demo, BothLayoutsAreOneDrawingWithAClearStatusColumn) {
    auto files = run_folder();
    EXPECT_EQ(files["DEMOEGA.LYT"], files["DEMO.LYT"]) << "DEMO.ATO needs one track plan";
    const std::vector<int> cga = image_pixels(files["DEMO.SCR"]), ega = image_pixels(files["DEMOEGA.SCR"]);
    int differently_blank = 0, above_cga = 0, lit = 0;
    for (size_t k = 0; k < cga.size(); ++k) {
        differently_blank += (cga[k] == 0) != (ega[k] == 0);
        EXPECT_LE(cga[k], 3) << "DEMO.SCR at " << k % 320 << "," << k / 320;
        lit += ega[k] != 0;
        above_cga += ega[k] > 3;
    }
    EXPECT_EQ(differently_blank, 0);
    // The track, the labels, the stations and the caption are in colours 1
    // and 3 in both; the pictures of the libraries make the rest.
    EXPECT_GT(above_cga, lit / 3);
    for (const char* name : {"DEMO.SCR", "DEMOEGA.SCR"}) {
        const std::vector<int> p = image_pixels(files[name]);
        std::string column;
        for (int y = 0; y < 200; ++y)
            for (int x = 312; x < 320; ++x)
                if (p[static_cast<size_t>(320 * y + x)] != 0) column += " " + std::to_string(x) + "," + std::to_string(y);
        EXPECT_EQ(column, "") << name;
    }
}

// File > Load of a demo layout, Run > Auto > Load Sequence DEMO, Run
// Sequence Forever at speed Fast for ten minutes of program time, Esc; then
// the layout tool shows the picture, which must be the one shown before the
// run. DEMO in 4 colours and DEMOEGA in 16 run the same trains: at the end
// the cars are where the other run has them.
TEST(Demo, ReplaysForeverForTenMinutesWithoutACrash) {
    const struct {
        const char* layout;
        uint8_t display;
        const char* to_it;   // in the File Selection list, from DEMO.LYT
    } cases[] = {{"DEMO", 5, ""}, {"DEMOEGA", 13, "key Right\n"}};
    std::vector<std::string> cars;   // of each case: where the running picture differs from the layout
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::string load = std::string("key Space\nkey Right\nkey Down\nkey Down 2\nkey Enter\n") + c.to_it +
                                 "key Enter\nkey Space\n";
        const std::string show_layout = "key Right 2\nkey Down\nkey Enter\n";
        std::ostringstream script;
        script << load << show_layout << "dump before.pix\nkey Esc\n"
               << "key Right 3\nkey Down\nkey Down\nkey Enter\n"            // Run > Auto
               << "key Down 4\nkey Enter\nkey Enter\nkey Space\n"           // Load Sequence DEMO
               << "key Up 2\nkey Enter\nkey 3\nkey Space\n"                 // Run Sequence Forever, Fast
               << "wait 600000\ndump running.pix\nkey Esc\nkey Esc\n"
               << show_layout << "dump after.pix\nkey Esc\n"
               << "key Right\nkey Down\nkey Down 5\nkey Enter\n";          // File > Quit
        auto files = run_folder();
        files["layrun.ini"] = settings_bytes(c.display, 0, 0, 4);
        run_result r = run_layrun(script.str(), files, {"--sound-log", "sound.log"});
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
        // Where the run has changed the picture: the cars, the clock, and the
        // layout tool's cursor that the picture before the run shows.
        std::string moved;
        for (size_t k = 0; k < running.size(); ++k)
            if (running[k] != before[k]) moved += " " + std::to_string(k % 321) + "," + std::to_string(k / 321);
        EXPECT_GT(count_of(moved, ","), 6 * 4) << "six cars of four pixels";
        cars.push_back(moved);
    }
    ASSERT_EQ(cars.size(), 2u);
    EXPECT_EQ(cars[1], cars[0]);
}

}  // namespace
