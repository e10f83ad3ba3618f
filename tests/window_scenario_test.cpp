// The commands that work for a long while, run in the window back end in
// real time (SDL's dummy drivers stand in for the screen and the sound card)
// on the same scripts as the headless back end: each must finish without any
// input that the script does not give, and leave the same dumps and files as
// the headless run. The scripts leave generous time for the work; how fast
// it goes is the benchmarks' business.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string keys(const std::string& k, int n = 1) { return "key " + k + (n > 1 ? " " + std::to_string(n) : "") + "\n"; }

// From the title screen to the menu bar with the demo layout loaded.
const std::string load_demo = keys("Space") + keys("Right") + keys("Down") + keys("Down", 2) + keys("Enter") +
                              keys("Enter") + keys("Space");
// From the menu bar: the picture as the Layout tool shows it, and back.
const std::string dump_picture = keys("Right", 2) + keys("Down") + keys("Enter") + "wait 300\ndump picture.pix\n" +
                                 keys("Esc");
// File > Quit from the menu bar.
const std::string quit = keys("Right") + keys("Down") + keys("Down", 5) + keys("Enter");

std::map<std::string, std::string> demo_files() {
    const std::string dir = LAYRUN_SAMPLES;
    return {{"DEMO.LYT", host_bytes(dir + "/DEMO.LYT")}, {"DEMO.SCR", host_bytes(dir + "/DEMO.SCR")}};
}

std::string library(const std::string& name) { return host_bytes(std::string(LAYRUN_PICTURES) + "/" + name); }

// The script run in the window and headless; both end with File > Quit (or
// the tool's own way out) and leave the files named, with the same bytes.
void expect_same_in_window(const char* binary, const std::string& script, const std::map<std::string, std::string>& files,
                           const std::vector<std::string>& args, const std::vector<std::string>& compared) {
    const run_result headless = run_binary(binary, script, files, args);
    const run_result window = run_in_window(binary, script, files, args);
    ASSERT_EQ(headless.status, 0) << headless.err;
    ASSERT_EQ(window.status, 0) << "the window run did not end (124: stopped waiting) " << window.err;
    for (const auto& name : compared) {
        const std::string expected = headless.file(name);
        EXPECT_FALSE(expected.empty()) << name << " is missing";
        EXPECT_TRUE(window.file(name) == expected) << name << " differs from the headless run's";
    }
}

void expect_same_in_window(const std::string& script, const std::map<std::string, std::string>& files,
                           const std::vector<std::string>& args, const std::vector<std::string>& compared) {
    expect_same_in_window(LAYRUN_BINARY, script, files, args, compared);
}

// ---------------------------------------------------------------- printing

struct print_case {
    const char* name;
    uint8_t display, pointing, printer;
};

class WindowPrint : public ::testing::TestWithParam<print_case> {};

// The print job checks for Esc between its bands: it must go on by itself
// to the last band, in every display, pointing device and printer type.
TEST_P(WindowPrint, FinishesWithoutAKeyAndPrintsTheSameBytes) {
    const print_case& c = GetParam();
    auto files = demo_files();
    files["layrun.ini"] = settings_bytes(c.display, c.pointing, c.printer, 4);
    const std::string script = load_demo + keys("Right") + keys("Down") + keys("Down", 4) + keys("Enter") +
                               keys("Space") + "wait 2000\ndump printed.txt\n" + quit;
    expect_same_in_window(script, files, {"--printer", "page.prn"}, {"printed.txt", "page.prn", "page.prn.png"});
}

INSTANTIATE_TEST_SUITE_P(EveryCombination, WindowPrint,
                         ::testing::Values(print_case{"CgaKeyboardEpson", 5, 0, 0}, print_case{"CgaKeyboardIbm", 5, 0, 1},
                                           print_case{"CgaMouseEpson", 5, 1, 0}, print_case{"CgaMouseIbm", 5, 1, 1},
                                           print_case{"EgaKeyboardEpson", 13, 0, 0}, print_case{"EgaKeyboardIbm", 13, 0, 1},
                                           print_case{"EgaMouseEpson", 13, 1, 0}, print_case{"EgaMouseIbm", 13, 1, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- runs

struct run_case {
    int speed;    // 1 Slowest .. 4 Fastest
    int trains;   // 1 or 4
};

class WindowRun : public ::testing::TestWithParam<run_case> {};

// A run of a few seconds, ended with Esc: the run puts the picture back as
// it was, in the window as headless.
TEST_P(WindowRun, RunsUntilEscAndPutsThePictureBack) {
    const run_case& c = GetParam();
    std::string script = load_demo + keys("Right", 3) + keys("Down") + keys("Enter");   // Run > Manual
    script += keys(std::to_string(c.speed)) + keys(std::to_string(c.trains));
    const char* answers[4][2] = {{"2", "4"}, {"3", "3"}, {"1", "2"}, {"2", "1"}};   // cars, speed class
    for (int t = 0; t < c.trains; ++t) script += keys(answers[t][0]);
    for (int t = 0; t < c.trains; ++t) script += keys(answers[t][1]);
    // The outer loop's top heading west, the inner loop's bottom heading
    // east, the shuttle line and the outer loop's bottom heading east.
    const char* places[4] = {"key Right 12\nkey Up 6\nkey Space\nkey 7\n", "key Left 22\nkey Down 10\nkey Space\nkey 3\n",
                             "key Left 2\nkey Down 7\nkey Space\nkey 3\n", "key Right 8\nkey Up 3\nkey Space\nkey 3\n"};
    for (int t = 0; t < c.trains; ++t) script += places[t];
    script += "wait 300\n" + keys("Space") + "wait 2000\n" + keys("Esc") + "wait 1000\ndump after-run.txt\n";
    expect_same_in_window(script + dump_picture + quit, demo_files(), {}, {"after-run.txt", "picture.pix"});
}

INSTANTIATE_TEST_SUITE_P(EverySpeed, WindowRun,
                         ::testing::Values(run_case{1, 1}, run_case{2, 1}, run_case{3, 1}, run_case{4, 1}, run_case{1, 4},
                                           run_case{2, 4}, run_case{3, 4}, run_case{4, 4}),
                         [](const auto& p) {
                             return "Speed" + std::to_string(p.param.speed) + "Trains" +
                                    std::to_string(p.param.trains);
                         });

// Run > Auto: a short sequence recorded headless, then replayed once: the
// replay ends by itself with the recorded Esc.
TEST(WindowAutoRun, ASequenceReplayedOnceEndsByItself) {
    const std::string run_auto = keys("Right", 3) + keys("Down") + keys("Down") + keys("Enter");
    const std::string record = load_demo + run_auto + keys("Enter") + keys("4") + keys("1") + keys("2") + keys("4") +
                               "key Right 12\nkey Up 6\nkey Space\nkey 7\nwait 300\nkey Space\n" +
                               "wait 1000\nkey 0\nwait 500\nkey 0\nwait 500\nkey Esc\nwait 500\n" + keys("Down", 3) +
                               keys("Enter") + "type SHORT\n" + keys("Enter") + "wait 200\n" + keys("Space") +
                               keys("Esc") + quit;
    const run_result recorded = run_layrun(record, demo_files());
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    auto files = demo_files();
    files["SHORT.ATO"] = recorded.file("SHORT.ATO");
    ASSERT_EQ(files["SHORT.ATO"].size(), 18089u);
    const std::string replay = load_demo + run_auto + keys("Down", 4) + keys("Enter") + keys("Enter") + keys("Space") +
                               keys("Up", 3) + keys("Enter") + keys("4") + "wait 300\n" + keys("Space") +
                               "wait 4000\ndump replayed.txt\n" + keys("Esc") + dump_picture + quit;
    expect_same_in_window(replay, files, {}, {"replayed.txt", "picture.pix"});
}

// ---------------------------------------------------------------- drawing and files

// Create > Color Fill of the whole empty picture, in both displays.
TEST(WindowFill, AWholeScreenFillFinishes) {
    for (uint8_t display : {5, 13}) {
        SCOPED_TRACE(display);
        const std::string script = keys("Space") + keys("Right", 2) + keys("Down") + keys("Down", 4) + keys("Enter") +
                                   "wait 300\n" + keys("Space") + "wait 500\n" + keys("Esc") + dump_picture + quit;
        expect_same_in_window(script, {{"layrun.ini", settings_bytes(display, 0, 0, 4)}}, {}, {"picture.pix"});
    }
}

// The file list over a crowded folder: more than 512 layouts are refused
// with a message, 300 are listed page by page.
TEST(WindowFileList, ACrowdedFolderIsScannedToTheEnd) {
    for (int count : {513, 300}) {
        SCOPED_TRACE(count);
        std::map<std::string, std::string> files;
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "L%04d.LYT", i);
            files[name] = "x";
        }
        const std::string script = keys("Space") + keys("Right") + keys("Down") + keys("Down", 2) + keys("Enter") +
                                   "wait 1000\ndump list.txt\n" + keys("2") + "wait 300\n" +
                                   "dump page.txt\n" + keys("Esc") + keys("Esc") + "wait 300\n" + quit;
        expect_same_in_window(script, files, {}, {"list.txt", "page.txt"});
    }
}

// pixsmith appends a drawn picture to a library; pixedit rewrites one after
// a review, keeping the old one as NAME.bak.
TEST(WindowPictureTools, PixsmithAppendsAndPixeditRewrites) {
    const std::string draw = keys("Space") + keys("a") + keys("b") + keys("2") + keys("d") + keys(".") +
                             keys("Right", 6) + keys("-") + keys("Tab") + keys("a") + keys("n") + keys("Esc") +
                             keys("y");
    expect_same_in_window(PIXSMITH_BINARY, draw, {{"treescga.pic", library("treescga.pic")}}, {}, {"treescga.pic"});
    const std::string review = keys("Space") + keys("a") + keys("a") + keys("Tab") + keys("Space") + keys("Tab") +
                               keys("Esc") + "wait 300\n" + keys("Space") + keys("a") + keys("Esc") + keys("y");
    expect_same_in_window(PIXEDIT_BINARY, review, {{"treescga.pic", library("treescga.pic")}}, {},
                          {"treescga.pic", "treescga.bak"});
}

}  // namespace
