// Closing the window: a layout with changes not saved asks first; N goes
// back to where the user was, exactly; Y, or a close with nothing changed,
// ends the program with status 0. Scripts give the close with `close`.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// From the title into Create > Layout, a straight piece taken from the
// palette and stamped next to the cursor.
const std::string lay_a_piece = "key Space\nkey Right 2\nkey Down\nkey Enter\nkey Right 19\nkey Up 8\nkey Space\n"
                                "key Left\nkey Space\nwait 200\n";
// Back in the menu bar: File > Quit.
const std::string file_quit = "key Right\nkey Down\nkey Down 5\nkey Enter\n";

TEST(CloseGuard, AChangedLayoutAsksAndNoGoesOnWhereItWas) {
    for (uint8_t display : {5, 13}) {
        SCOPED_TRACE(display);
        const std::map<std::string, std::string> ini = {{"layrun.ini", settings_bytes(display, 0, 0, 4)}};
        struct {
            const char* where;
            std::string script;   // what comes before the close
            const char* shown;    // the dump that shows the state
        } cases[] = {
            {"in a tool", lay_a_piece, "state.pix"},
            {"in the menu bar", lay_a_piece + "key Esc\nwait 200\nkey Right\nkey Down\n", "state.txt"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.where);
            const std::string shown = c.shown;
            const std::string again = shown.substr(0, shown.find('.')) + "-again" + shown.substr(shown.find('.'));
            auto r = run_layrun(c.script + "dump " + shown + "\nclose\nwait 200\ndump asked.txt\nkey x\nkey n\nwait 200\n"
                                "dump " + again + "\nclose\nkey y\n",
                                ini, {"--sound-log", "sound.log"});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.cells("asked.txt", 12, 1, 37), "Layout not saved. Quit anyway <Y/N> ?");
            EXPECT_FALSE(r.file(shown).empty());
            EXPECT_TRUE(r.file(again) == r.file(shown)) << "N must go back to the screen as it was";
            EXPECT_NE(r.file("sound.log").find(" bell"), std::string::npos) << "a key other than Y or N rings the bell";
        }
    }
}

// After N the program goes on as if nothing had come between: the tool's
// keys still work and File > Quit ends it.
TEST(CloseGuard, AfterNoTheToolGoesOn) {
    auto r = run_layrun(lay_a_piece + "close\nkey n\nkey Left\nkey Space\nwait 200\ndump two.pix\nkey Esc\n" + file_quit);
    EXPECT_EQ(r.status, 0) << r.err;
    // Two pieces side by side at the cursor's row, 8 pixels apart.
    auto without = run_layrun(lay_a_piece + "key Left\nkey Space\nwait 200\ndump two.pix\nkey Esc\n" + file_quit);
    EXPECT_TRUE(r.file("two.pix") == without.file("two.pix"));
}

// Nothing to lose: the close ends the program at once, also after a save.
TEST(CloseGuard, NothingChangedClosesAtOnce) {
    const struct {
        const char* what;
        std::string script;
    } cases[] = {
        {"at the title", ""},
        {"in the menu bar", "key Space\n"},
        {"after entering and leaving a tool", "key Space\nkey Right 2\nkey Down\nkey Enter\nkey Esc\n"},
        {"after the blank piece stamped on an empty cell", "key Space\nkey Right 2\nkey Down\nkey Enter\nkey Space\nwait 200\n"},
        {"after a piece laid and taken back", lay_a_piece + "key #26\nwait 200\n"},
        {"after a save", lay_a_piece + "key Esc\nkey Right\nkey Down\nkey Down\nkey Enter\ntype KEEP\nkey Enter\nwait 200\n"
                                       "key Space\n"},
    };
    for (const auto& c : cases) {
        auto r = run_layrun(c.script + "close\nwait 200\ndump after.txt\n");
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_TRUE(r.file("after.txt").empty()) << c.what << ": nothing runs after the close";
    }
}

// The window back end, with the window manager's close request as a script
// gives it, asks the same question.
TEST(CloseGuard, TheWindowAsksTheSame) {
    const std::string script = lay_a_piece + "dump state.pix\nclose\nwait 300\ndump asked.txt\nkey n\nwait 300\n"
                                             "dump again.pix\nclose\nwait 300\nkey y\n";
    auto window = run_in_window(LAYRUN_BINARY, script);
    auto headless = run_layrun(script);
    ASSERT_EQ(window.status, 0) << window.err;
    ASSERT_EQ(headless.status, 0) << headless.err;
    for (const char* name : {"state.pix", "asked.txt", "again.pix"}) {
        EXPECT_FALSE(headless.file(name).empty()) << name;
        EXPECT_TRUE(window.file(name) == headless.file(name)) << name;
    }
    EXPECT_TRUE(window.file("again.pix") == window.file("state.pix"));
}

}  // namespace
