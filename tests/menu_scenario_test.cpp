// The menu bar, driven through the real program with scripts and dumps.
#include "harness.h"
#include "layrun/shell/menu.h"
#include "layrun/shell/startup.h"
#include "layrun/shell/title.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int TITLE_COLUMNS[5] = {1, 10, 20, 29, 38};

// The attribute of text cell (row, col) in an .attr dump.
int attr_at(const run_result& r, const std::string& dump, int row, int col) {
    return std::stoi(r.line(dump, row).substr(col * 2, 2), nullptr, 16);
}

// Which menu title is highlighted in an .attr dump, or -1.
int highlighted_title(const run_result& r, const std::string& dump) {
    int found = -1;
    for (int m = 0; m < 5; ++m)
        if (attr_at(r, dump, 1, TITLE_COLUMNS[m] + 1) == 112) found = m;
    return found;
}

bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Every script starts with a key for the title screen.
run_result run(const std::string& script, const std::map<std::string, std::string>& files = {},
               const std::vector<std::string>& args = {}) {
    return run_layrun("key Space\n" + script, files, args);
}

TEST(MenuBar, TitlesWrapBothWays) {
    auto r = run("dump start.attr\nkey Left\ndump left.attr\nkey Right\ndump right.attr\n"
                 "key Right 3\ndump run.attr\nkey Up\ndump up.attr\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(highlighted_title(r, "start.attr"), 0);
    EXPECT_EQ(highlighted_title(r, "left.attr"), 4);
    EXPECT_EQ(highlighted_title(r, "right.attr"), 0);
    EXPECT_EQ(highlighted_title(r, "run.attr"), 3);
    EXPECT_EQ(highlighted_title(r, "up.attr"), 3);  // Up with no pull-down does nothing
}

TEST(MenuBar, PulldownOpensWalksAndWraps) {
    auto r = run("key Down\ndump open.txt\ndump open.attr\nkey Up\ndump up.attr\nkey Down\ndump down.attr\n"
                 "key Right\ndump closed.txt\ndump closed.attr\n");
    // Down opened Info: its items hang from the bar, item 0 highlighted, the title in normal text.
    EXPECT_EQ(r.line("open.txt", 2).substr(0, 3 * 17), "└┬──────────────┬");
    EXPECT_TRUE(contains(r.line("open.txt", 3), "│ Instructions │"));
    EXPECT_TRUE(contains(r.line("open.txt", 5), "│ Options      │"));
    EXPECT_EQ(attr_at(r, "open.attr", 3, 2), 112);
    EXPECT_EQ(highlighted_title(r, "open.attr"), -1);
    // Up on the first item wraps to the last; Down from the last wraps to the first.
    EXPECT_EQ(attr_at(r, "up.attr", 5, 2), 112);
    EXPECT_EQ(attr_at(r, "up.attr", 3, 2), 7);
    EXPECT_EQ(attr_at(r, "down.attr", 3, 2), 112);
    // Right closed it: the bar's lower line is whole again and File is highlighted.
    EXPECT_EQ(r.line("closed.txt", 2), "└" + [] { std::string s; for (int i = 0; i < 78; ++i) s += "─"; return s; }() + "┘");
    for (int row = 3; row <= 6; ++row) EXPECT_EQ(r.line("closed.txt", row), std::string(80, ' ')) << row;
    EXPECT_EQ(highlighted_title(r, "closed.attr"), 1);
}

TEST(MenuBar, ItemIndexSurvivesMovingToAnotherMenu) {
    // File is opened, Quit (item 5) chosen, then Right: Enter runs Create's item 5, the Text tool.
    auto r = run("key Right\nkey Down\nkey Down 5\nkey Right\nkey Enter\ndump text.txt\nkey Esc\ndump back.attr\n");
    EXPECT_TRUE(contains(r.line("text.txt", 9), "Use Big or Small characters <B/S> ?"));
    // Esc at the question returned to a fresh bar with Info highlighted.
    EXPECT_EQ(highlighted_title(r, "back.attr"), 0);
}

TEST(MenuBar, ItemBeyondTheMenuShowsErrorAndWaits) {
    auto r = run("key Left\nkey Down\nkey Up\nkey Left\nkey Enter\ndump error.txt\ndump error.attr\n"
                 "key x\ndump after.txt\n");
    EXPECT_EQ(r.line("error.txt", 20).substr(0, 5), "error");
    EXPECT_EQ(attr_at(r, "error.attr", 20, 0), 112);
    EXPECT_EQ(r.line("after.txt", 20), std::string(80, ' '));
    EXPECT_TRUE(contains(r.line("after.txt", 1), "Info"));
}

TEST(MenuBar, FileMenuErrorDoesNotWait) {
    // Create item 7, then Left to File (6 items): "error" in normal text, cleared at once,
    // so the next key already reaches the bar.
    auto r = run("key Right 2\nkey Down\nkey Up\nkey Left\nkey Enter\nkey Right\ndump after.txt\ndump after.attr\n");
    EXPECT_EQ(r.line("after.txt", 20), std::string(80, ' '));
    EXPECT_EQ(highlighted_title(r, "after.attr"), 1);
}

TEST(MenuBar, WhistleSoundsOnce) {
    auto r = run("key Right 2\nkey Down\nkey Up\nkey Enter\nkey Right 2\nkey Down\nkey Up\nkey Enter\n", {},
                 {"--sound-log", "sound.log"});
    std::string log = r.file("sound.log");
    ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_TRUE(contains(log, " tone 2153 450\n"));
}

TEST(MenuBar, QuitEndsWithStatusZeroInTextMode) {
    auto r = run("key Right\nkey Down\nkey Up\nkey Enter\nkey x\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST(MenuBar, EnterAtOnceRunsTheFirstItemOfTheHighlightedMenu) {
    // Create highlighted, closed: Enter runs " Layout ", which shows the graphics screen.
    auto r = run("key Right 2\nkey Enter\ndump layout.pix\nkey Esc\ndump bar.attr\n", {{"layrun.ini", settings_bytes(13, 0, 0, 4)}});
    EXPECT_EQ(r.line("layout.pix", 0).size(), 320u);
    EXPECT_EQ(highlighted_title(r, "bar.attr"), 0);
}

TEST(TitleScreen, WaitsOnTheGraphicsScreenAndEatsItsKey) {
    auto r = run_layrun("dump title.pix\nkey Down\ndump bar.txt\n");
    EXPECT_EQ(r.line("title.pix", 100), std::string(320, '0'));
    EXPECT_FALSE(contains(r.line("bar.txt", 3), "Instructions"));  // the Down did not open a menu
}

TEST(Mouse, MissingDriverIsReportedAndTheKeyboardTakesOver) {
    auto r = run_layrun("dump message.txt\nkey Space\nkey Space\nkey Down\ndump menu.txt\n",
                        {{"layrun.ini", settings_bytes(5, 1, 0, 4)}}, {"--no-mouse"});
    EXPECT_EQ(r.line("message.txt", 7), "Microsoft(R) compatible mouse not found " + std::string(40, ' '));
    EXPECT_EQ(r.line("message.txt", 8).substr(0, 25), "You must use the keyboard");
    EXPECT_TRUE(contains(r.line("menu.txt", 3), "Instructions"));
}

TEST(Mouse, MotionSteersTheMenuAndAClickIsEnter) {
    const std::string ini = settings_bytes(5, 1, 0, 4);
    auto r = run("wait 200\nmouse move 0 -50\nwait 200\ndump none.txt\n"
                 "mouse move 0 50\nwait 200\ndump down.txt\ndump down.attr\n"
                 "mouse move 0 -51\nwait 200\ndump up.attr\n"
                 "mouse move 40 0\nwait 200\ndump right.attr\n"
                 "mouse move -39 0\nwait 200\ndump still.attr\n",
                 {{"layrun.ini", ini}});
    EXPECT_FALSE(contains(r.line("none.txt", 3), "Instructions"));
    EXPECT_TRUE(contains(r.line("down.txt", 3), "Instructions"));
    EXPECT_EQ(attr_at(r, "down.attr", 3, 2), 112);
    EXPECT_EQ(attr_at(r, "up.attr", 5, 2), 112);  // Up wrapped to the last item
    EXPECT_EQ(highlighted_title(r, "right.attr"), 1);
    EXPECT_EQ(highlighted_title(r, "still.attr"), 1);

    auto q = run("mouse move 40 0\nwait 200\nmouse move 0 60\nwait 200\nmouse move 0 60\nwait 200\n"
                 "mouse move 0 60\nwait 200\nmouse move 0 60\nwait 200\nmouse move 0 60\nwait 200\n"
                 "mouse move 0 60\nwait 200\nmouse click left\nwait 200\nkey x\n",
                 {{"layrun.ini", ini}});
    EXPECT_EQ(q.status, 0);  // File, down to Quit, and the click chose it
}

// The script's end waits until the program has asked the driver about its
// last mouse event: a click on Quit as the last line is still read.
TEST(ScriptEnd, ComesAfterTheProgramHasReadTheLastMouseEvent) {
    std::string to_quit = "mouse move 40 0\nwait 200\n";
    for (int i = 0; i < 6; ++i) to_quit += "mouse move 0 60\nwait 200\n";
    auto clicked = run(to_quit + "mouse click left\n", {{"layrun.ini", settings_bytes(5, 1, 0, 4)}});
    EXPECT_EQ(clicked.status, 0) << clicked.err;
    // A program that never asks the driver (the keyboard is the pointing
    // device) still comes to the end of its script.
    auto unread = run("mouse click left\n");
    EXPECT_EQ(unread.status, 3);
    EXPECT_NE(unread.err.find("input script ended"), std::string::npos);
}

// What the program says it shows (the page's label of its canvas) at the
// end of a script: the title, the bar with its highlighted title, an open
// pull-down with its highlighted item, a command running, and the bar again
// after a command.
TEST(MenuBar, SaysWhatItShows) {
    const struct {
        const char* script;
        const char* shown;
    } cases[] = {
        {"", "the title screen"},
        {"key Space\n", "the menu bar: Info"},
        {"key Space\nkey Left\n", "the menu bar: Library"},
        {"key Space\nkey Right\nkey Down\nkey Down\n", "the File menu: Save"},
        // The one item whose text has no blank after it.
        {"key Space\nkey Right\nkey Down\nkey Down 4\n", "the File menu: Print"},
        {"key Space\nkey Right 2\nkey Down\nkey Enter\n", "Create > Layout"},
        {"key Space\nkey Right 2\nkey Down\nkey Enter\nkey Esc\n", "the menu bar: Info"},
        {"key Space\nkey Left\nkey Down\nkey Up\nkey Enter\n", "Library > Loco 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        start_machine(c.script);
        platform_showing("");
        try {
            load_settings();
            title_screen();
            main_menu();
        } catch (const program_exit& e) {
            EXPECT_EQ(e.status, 3);
        }
        EXPECT_STREQ(platform_shown(), c.shown);
    }
}

}  // namespace
