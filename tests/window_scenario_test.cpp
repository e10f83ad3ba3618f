// The commands that work for a long while, run in the window back end in
// real time (SDL's dummy drivers stand in for the screen and the sound card)
// on the same scripts as the headless back end: each must finish without any
// input that the script does not give, and leave the same dumps and files as
// the headless run. The scripts leave generous time for the work; how fast
// it goes is the benchmarks' business.
#include "editor_script.h"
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

// ---------------------------------------------------------------- the mouse in every tool

// The mouse's ways through the screens, in the window as headless: the menus
// steered by motion and a click, and every tool worked by the mouse (keys
// only where a tool reads them: letters, a caption, "-" and "@"). Each case
// ends with the layout saved as M, so that M.LYT (the track and the
// switches) and M.SCR (the picture) show what the tool did; a dump inside
// the tool shows its status column too.
struct mouse_case {
    const char* name;
    uint8_t display;
    int menu, item;        // the tool, by the menu bar
    std::string before;    // what is done first (in the Layout tool)
    std::string inside;    // in the tool, before the right button leaves it
    const char* dump;      // the dump taken at the end of `inside`, or null
};

std::string click(int x, int y) { return mouse_walk().click_at(x, y).wait(100).script; }
std::string cell(int col, int row) { return click(8 * col + 2, 8 * row + 5); }
std::string piece(int code) { return click(316, 10 * code + 4); }
// The left button held from the first cell to the last along a row, the
// pointer resting on each cell long enough for a busy machine's window to
// stamp it (a quicker drag may pass a cell between two stamps).
std::string drag_row(int row, int from, int to) {
    std::string s = "mouse at " + std::to_string(8 * from + 2) + " " + std::to_string(8 * row + 5) + "\nmouse down left\n";
    for (int c = from + 1; c <= to; ++c)
        s += "wait 80\nmouse at " + std::to_string(8 * c + 2) + " " + std::to_string(8 * row + 5) + "\n";
    return s + "wait 80\nmouse up left\nwait 100\n";
}
std::string in_tool(int menu, int item, const std::string& inside) {
    return mouse_menu().item(menu, item).script + "wait 300\n" + inside + "wait 300\nmouse click right\nwait 300\n";
}

// A switch at (10, 12) in a straight line along row 12.
const std::string a_switch = piece(1) + drag_row(12, 4, 9) + drag_row(12, 11, 16) + piece(9) + cell(10, 12);

std::vector<mouse_case> mouse_cases() {
    return {
        {"TrackAndPalette", 5, 2, 0, "",
         piece(1) + drag_row(12, 2, 20) + piece(2) + cell(21, 13) + cell(21, 14) + piece(9) + cell(10, 12) +
             click(316, 180) + cell(25, 5) + piece(0) + cell(5, 12),
         "track.pix"},
        {"Labels", 5, 2, 1, in_tool(2, 0, a_switch), cell(10, 12) + "key a\n" + cell(30, 3), "label.pix"},
        {"Stations", 5, 2, 2, "", cell(5, 5) + "wait 200\nkey r\nwait 200\n" + cell(20, 15) + "wait 200\n", nullptr},
        {"PaintSwatchPenLineAndBox", 5, 2, 3, "",
         "key g\n" + click(316, 20) + click(130, 110) + "mouse at 136 110\nmouse at 142 112\nmouse at 150 114\nwait 300\n" +
             click(150, 114) + "wait 200\nmouse at 200 60\nkey -\nwait 200\nkey a\n" + click(316, 28) + click(60, 45) +
             "wait 200\n" + click(60, 45) + "wait 200\nmouse at 128 106\nkey @\nmouse at 140 116\nwait 300\nkey @\n",
         "paint.pix"},
        {"PaintInEga", 13, 2, 3, "", click(316, 116) + click(60, 45) + "wait 200\n" + click(60, 45), "paint.pix"},
        {"ColorFill", 5, 2, 4, in_tool(2, 0, piece(1) + drag_row(12, 0, 38)),
         click(316, 20) + click(100, 50) + "wait 500\n" + click(316, 12) + click(200, 150) + "wait 500\n", "fill.pix"},
        {"Text", 5, 2, 5, "",
         "key B\nkey H\nkey D\nwait 300\n" + click(316, 20) + click(40, 60) + "type HI THERE\nkey Enter\n" +
             click(40, 100) + "type 2\nkey Enter\n",
         "text.pix"},
        {"GalleryAndPlacement", 5, 4, 0, "",
         click(150, 110) + "wait 200\n" + click(50, 60) + "wait 300\n" + click(250, 150) + "wait 300\nkey Tab\nwait 300\n" +
             click(100, 40) + "wait 200\n" + click(150, 30) + "wait 300\n",
         nullptr},
    };
}

void PrintTo(const mouse_case& c, std::ostream* os) { *os << c.name; }

class WindowMouse : public ::testing::TestWithParam<mouse_case> {};

TEST_P(WindowMouse, EveryToolAsHeadless) {
    const mouse_case& c = GetParam();
    const std::string title = "mouse click left\nwait 300\n";
    std::string inside = c.inside;
    if (c.dump) inside += "wait 300\ndump " + std::string(c.dump) + "\n";
    const std::string save = mouse_menu().item(1, 1).script + "type M\nkey Enter\nwait 500\nkey Space\nwait 300\n";
    const std::string script = title + c.before + in_tool(c.menu, c.item, inside) + save + mouse_menu().item(1, 5).script;
    std::vector<std::string> compared = {"M.LYT", "M.SCR"};
    if (c.dump) compared.push_back(c.dump);
    expect_same_in_window(script,
                          {{"layrun.ini", settings_bytes(c.display, 1, 0, 4)}, {"treescga.pic", library("treescga.pic")}},
                          {}, compared);
}

INSTANTIATE_TEST_SUITE_P(EveryTool, WindowMouse, ::testing::ValuesIn(mouse_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// The Run > Auto menu's box stands in one place, makebox(7, 25, 23, 14, 0),
// whatever came before it: entered afresh, after a record cancelled at its
// first question, after "No Sequence Loaded...", after a recorded run, and
// entered again from the menu bar.
TEST(WindowAutoRun, TheMenusBoxStandsInOnePlace) {
    const std::string run_auto = keys("Right", 3) + keys("Down") + keys("Down") + keys("Enter") + "wait 300\n";
    const std::string script = load_demo + run_auto + "dump a1.txt\n" + keys("Enter") + "wait 300\n" + keys("Esc") +
                               "wait 300\ndump a2.txt\n" + keys("Down") + keys("Enter") + "wait 300\n" +
                               keys("Space") + "wait 300\ndump a3.txt\n" + keys("Up") + keys("Enter") + keys("4") +
                               keys("1") + keys("2") + keys("4") + "key Right 12\nkey Up 6\nkey Space\nkey 7\n" +
                               "wait 300\nkey Space\nwait 1000\nkey Esc\nwait 1000\ndump a4.txt\n" + keys("Esc") +
                               "wait 300\n" + run_auto + "dump a5.txt\n" + keys("Esc") + "wait 300\n" + quit;
    const std::vector<std::string> dumps = {"a1.txt", "a2.txt", "a3.txt", "a4.txt", "a5.txt"};
    expect_same_in_window(script, demo_files(), {}, dumps);
    const run_result r = run_layrun(script, demo_files());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.cells("a1.txt", 8, 27, 21), " Record Sequence     ");
    for (const auto& d : dumps)
        for (int row = 7; row <= 22; ++row)
            EXPECT_EQ(r.cells(d, row, 25, 25), r.cells("a1.txt", row, 25, 25)) << d << ", row " << row;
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

// A close with a picture drawn and not appended: pixsmith asks, N goes back
// to the picture, Y ends; pixedit ends at once in a review, the library as
// it was.
TEST(WindowPictureTools, CloseAsksForAPictureNotAppended) {
    const std::string draw = keys("Space") + keys("a") + keys("b") + keys("2") + keys(".") + "wait 200\ndump state.pix\n" +
                             "close\nwait 300\ndump asked.txt\n" + keys("n") + "wait 300\ndump again.pix\nclose\n" +
                             keys("y");
    expect_same_in_window(PIXSMITH_BINARY, draw, {}, {}, {"state.pix", "asked.txt", "again.pix"});
    const std::string review = keys("Space") + keys("a") + keys("a") + keys("Tab") + "wait 300\nclose\n";
    const std::string lib = library("treescga.pic");
    const run_result r = run_in_window(PIXEDIT_BINARY, review, {{"treescga.pic", lib}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.file("treescga.pic") == lib);
    EXPECT_TRUE(r.file("treescga.bak").empty());
}

}  // namespace
