// File > Default with its dialogs and the saved defaults, the help pages of
// the Info menu, and clicks that act once, through the real program.
#include "editor_script.h"
#include "harness.h"
#include "layrun/shell/help.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum { INFO_MENU, FILE_MENU };
enum { ITEM_PATH, ITEM_DISPLAY, ITEM_POINTING, ITEM_PRINTER, ITEM_RATIO, ITEM_SAVE };
const std::string quit = menu_item(FILE_MENU, 5);

// File > Default, then item `item` of its list.
std::string defaults_item(int item) {
    std::string s = menu_item(FILE_MENU, 0);
    for (int i = 0; i < item; ++i) s += "key Down\n";
    return s + "key Enter\n";
}
const std::string save_defaults = defaults_item(ITEM_SAVE);

run_result run(const std::string& script, const std::map<std::string, std::string>& files = {},
               const std::vector<std::string>& args = {}) {
    return run_layrun("key Space\n" + script, files, args);
}

int attr_at(const run_result& r, const std::string& dump, int row, int col) {
    return std::stoi(r.line(dump, row).substr(col * 2, 2), nullptr, 16);
}

// The settings as the 84 bytes of layrun.ini hold them.
struct saved {
    int display, pointing, printer, ratio;
    std::string path;
};
saved read_ini(const run_result& r) {
    const std::string b = r.file("layrun.ini");
    if (b.size() != 84) return {-1, -1, -1, -1, ""};
    return {static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1]), static_cast<unsigned char>(b[2]),
            static_cast<unsigned char>(b[3]), std::string(b.c_str() + 4)};
}

// ---------------------------------------------------------------- File > Default

TEST(Defaults, ListDoesNotWrapAndEscRunsNothing) {
    auto r = run(menu_item(FILE_MENU, 0) + "dump list.txt\ndump list.attr\nkey Up\nkey Down\nkey Down\nkey Down\n"
                 "key Down\nkey Down\nkey Down\ndump bottom.attr\nkey Esc\ndump after.txt\n" + quit);
    ASSERT_EQ(r.status, 0) << r.err;
    const char* items[] = {" Path            ", " Display         ", " Pointing Device ",
                           " Printer         ", " Time Ratio      ", " Save Defaults   "};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.cells("list.txt", 10 + 2 * i, 31, 17), items[i]);
        EXPECT_EQ(attr_at(r, "list.attr", 10 + 2 * i, 31), i == 0 ? 112 : 7);
    }
    EXPECT_EQ(attr_at(r, "bottom.attr", 20, 31), 112) << "Down stops at Save Defaults";
    EXPECT_EQ(attr_at(r, "bottom.attr", 18, 31), 7);
    EXPECT_EQ(r.cells("after.txt", 1, 2, 4), "Info") << "back in the menu bar";
    EXPECT_EQ(r.file("layrun.ini"), "") << "nothing saved";
}

TEST(Defaults, ChoicesAreSavedAsTheyWereShown) {
    // IBM printer, time ratio 12 (asked again) then 7, a new path, saved.
    auto r = run(defaults_item(ITEM_PRINTER) + "dump printer.attr\nkey Down\nkey Down\nkey Enter\n" +
                 defaults_item(ITEM_RATIO) + "type 12\nkey Enter\ndump again.txt\ntype 7\nkey Enter\n" +
                 defaults_item(ITEM_PATH) + "type C:\\\nkey Enter\n" + save_defaults + quit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(attr_at(r, "printer.attr", 10, 31), 112) << "Epson, the setting now";
    EXPECT_EQ(r.cells("again.txt", 12, 15, 50), "Rate of real seconds to simulated seconds<4-10> : ");
    saved s = read_ini(r);
    EXPECT_EQ(s.display, 5);
    EXPECT_EQ(s.pointing, 0);
    EXPECT_EQ(s.printer, 1);
    EXPECT_EQ(s.ratio, 7);
    EXPECT_EQ(s.path, "C:");
    // The next start takes them.
    auto next = run(menu_item(FILE_MENU, 0) + "key Down\nkey Down\nkey Down\nkey Enter\ndump printer.attr\nkey Esc\n" + quit,
                    {{"layrun.ini", r.file("layrun.ini")}});
    EXPECT_EQ(attr_at(next, "printer.attr", 12, 31), 112) << "IBM";
}

TEST(Defaults, DisplayChangeAsksAndEmptiesTheLayout) {
    const struct {
        const char* answer;
        int saved_display;
        bool layout_kept;
    } cases[] = {{"y", 13, false}, {"n", 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A layout of one straight piece; then 16 colours, the answer, and a look at the picture.
        keyboard_walk piece;
        piece.lay(1, 5, 5).key("Esc");
        const std::string lay = menu_item(2, 0) + piece.script;
        auto r = run(lay + defaults_item(ITEM_DISPLAY) + "key Down\nkey Enter\ndump warning.txt\nkey " + c.answer + "\n" +
                     save_defaults + menu_item(2, 0) + "dump picture.pix\nkey Esc\n" + quit);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.cells("warning.txt", 12, 1, 71),
                  "WARNING!!! Changing screen modes erases current screen. Continue <Y/N>?");
        EXPECT_EQ(read_ini(r).display, c.saved_display);
        const std::string pix = r.file("picture.pix");
        ASSERT_EQ(pix.size(), 200u * 321u);
        bool track = false;
        for (size_t row = 0; row < pix.size(); row += 321)
            if (pix.substr(row, 160).find_first_not_of('0') != std::string::npos) track = true;
        EXPECT_EQ(track, c.layout_kept);
    }
}

TEST(Defaults, ChoosingTheModeInUseAsksNothing) {
    auto r = run(defaults_item(ITEM_DISPLAY) + "key Enter\ndump after.txt\n" + quit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.line("after.txt", 12).find("WARNING"), std::string::npos);
}

TEST(Defaults, MouseWithoutADriverStoresTheKeypad) {
    auto r = run(defaults_item(ITEM_POINTING) + "key Down\nkey Enter\n" + save_defaults + quit, {}, {"--no-mouse"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_ini(r).pointing, 0);
    auto with = run(defaults_item(ITEM_POINTING) + "key Down\nkey Enter\n" + save_defaults + quit);
    EXPECT_EQ(read_ini(with).pointing, 1);
}

TEST(Defaults, SaveThatCannotWriteSaysSoAndKeepsTheOldFile) {
    // The settings file cannot be replaced: a folder of that name stands there.
    auto r = run_layrun("key Space\n" + save_defaults + "dump failed.txt\nkey Space\n" + quit, {{"layrun.ini/keep", "x"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.cells("failed.txt", 22, 29, 22), "Unable to process file");
    EXPECT_EQ(r.file("layrun.ini/keep"), "x");
}

// ---------------------------------------------------------------- help

TEST(Help, PagesOpenTurnAndReturn) {
    const struct {
        int item;
        const char* title;
    } entries[] = {{0, " Instructions "}, {1, " Commands "}, {2, " Options "}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.title);
        auto r = run(menu_item(INFO_MENU, e.item) + "dump one.txt\nkey PgDn\ndump two.txt\nkey PgUp\nkey Up\n"
                     "dump back.txt\nkey End\nkey PgDn\ndump last.txt\nkey Esc\ndump menu.txt\n" + quit);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string title = e.title;
        EXPECT_NE(r.line("one.txt", 0).find(title), std::string::npos);
        EXPECT_NE(r.line("one.txt", 24).find("Page 1 of "), std::string::npos);
        EXPECT_EQ(r.file("back.txt"), r.file("one.txt")) << "PgUp back, Up on the first page stays";
        const std::string last = r.line("last.txt", 24);
        const size_t of = last.find(" of ");
        ASSERT_NE(of, std::string::npos);
        const std::string pages = last.substr(of + 4, last.find(' ', of + 4) - of - 4);
        EXPECT_NE(last.find("Page " + pages + " of " + pages), std::string::npos) << "End goes to the last page";
        if (pages != "1") {
            EXPECT_NE(r.line("two.txt", 24).find("Page 2 of "), std::string::npos);
        }
        EXPECT_NE(r.line("menu.txt", 1).find("Info"), std::string::npos) << "Esc returns to the menu";
    }
}

// The pointing device starts as the keypad, so a new user's mouse does
// nothing: the first page a new user opens says where to turn it on.
TEST(Help, InstructionsSayOnTheirFirstPageHowToTurnTheMouseOn) {
    auto r = run(menu_item(INFO_MENU, 0) + "dump one.txt\nkey Esc\n" + quit);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.line("one.txt", 24).find("Page 1 of "), std::string::npos);
    std::string page;
    for (int row = 1; row < 24; ++row) page += r.line("one.txt", row) + "\n";
    EXPECT_NE(page.find("File > Default > Pointing Device"), std::string::npos) << page;
    EXPECT_NE(page.find("Microsoft Mouse"), std::string::npos) << page;
}

// The Commands page says on its first screen how to undo and redo.
TEST(Help, CommandsSayOnTheirFirstPageHowToUndoAndRedo) {
    auto r = run(menu_item(INFO_MENU, 1) + "dump one.txt\nkey Esc\n" + quit);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string page;
    for (int row = 1; row < 24; ++row) page += r.line("one.txt", row) + "\n";
    EXPECT_NE(page.find("Ctrl+Z            take back the last action"), std::string::npos) << page;
    EXPECT_NE(page.find("Ctrl+Y            do it again"), std::string::npos) << page;
}

// No line of a help text is longer than the screen is wide, where the viewer
// would cut it.
TEST(Help, EveryLineFitsTheScreen) {
    for (int i = 0; i < help_text_count; ++i) {
        const std::string text = help_texts[i].text;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            EXPECT_LE(end - at, 80u) << help_texts[i].name << ": " << text.substr(at, end - at);
            at = end + 1;
        }
    }
}

// ---------------------------------------------------------------- clicks

TEST(Clicks, AClickActsOnceAndItsReleaseGoesNowhere) {
    const std::string ini = settings_bytes(5, 1, 0, 4);
    // A click ends the title screen; its release must not run the first item
    // of the menu (Info > Instructions).
    auto title = run_layrun("mouse click left\nwait 300\ndump menu.txt\nkey Right\nkey Down\nkey Down\nkey Down\n"
                            "key Down\nkey Down\nkey Down\nkey Enter\n",
                            {{"layrun.ini", ini}});
    EXPECT_EQ(title.status, 0) << title.err;
    EXPECT_NE(title.line("menu.txt", 1).find("Info"), std::string::npos);
    EXPECT_EQ(title.line("menu.txt", 0).find("Instructions"), std::string::npos);

    // A click starts a run; its release does not end it (a button ends a run).
    keyboard_walk track;
    track.lay(1, 10, 12, 11, 12, 12, 12, 13, 12, 14, 12, 15, 12, 16, 12, 17, 12, 18, 12, 19, 12, 20, 12).key("Esc");
    auto made = run("" + menu_item(2, 0) + track.script + menu_item(FILE_MENU, 1) + "type t\nkey Enter\nkey Space\n" + quit);
    ASSERT_EQ(made.status, 0) << made.err;
    // The pointer stands on cell (20, 12) after the driver's reset: Space
    // places the train there. With the mouse the menu bar takes a key at a
    // time between its pauses, so the script waits for it.
    const std::string load = menu_item(FILE_MENU, 2) + "wait 600\nkey Enter\nkey Space\nwait 300\n";
    auto started = run_layrun("key Space\n" + load + menu_item(3, 0) + "wait 600\nkey 4\nkey 1\nkey 1\nkey 4\nwait 100\n"
                              "key Space\nkey 7\nwait 100\nmouse click left\nwait 300\ndump running.pix\nkey Esc\nwait 300\n" +
                              quit,
                              {{"layrun.ini", ini}, {"t.LYT", made.file("t.LYT")}, {"t.SCR", made.file("t.SCR")}});
    EXPECT_EQ(started.status, 0) << started.err;
    const std::string pix = started.file("running.pix");
    ASSERT_EQ(pix.size(), 200u * 321u) << "still running in graphics mode";
    // The car, colour 2 on the black between the rails, has left its cell
    // heading west.
    const std::string row = pix.substr(99 * 321, 312);
    const size_t car = row.find_first_of("23");
    ASSERT_NE(car, std::string::npos);
    EXPECT_LT(car, 160u);
}

}  // namespace
