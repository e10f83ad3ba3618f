// Undo and redo through the real program: in the menu bar, after the tools
// and after Create > Erase, with the picture seen again in the next tool;
// the cut at File > Load; the bell when nothing is left.
#include "editor_script.h"
#include "harness.h"
#include "layrun/config/layout_model.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int FILE_MENU = 1, CREATE_MENU = 2;
enum { FILE_SAVE = 1, FILE_LOAD = 2, FILE_QUIT = 5 };
enum { CREATE_LAYOUT = 0, CREATE_LABELS = 1, CREATE_STATIONS = 2, CREATE_ERASE = 6 };

const std::string quit = menu_item(FILE_MENU, FILE_QUIT);

// Into the layout tool to dump the picture, and out again.
std::string dump_picture(const std::string& file) {
    return menu_item(CREATE_MENU, CREATE_LAYOUT) + "dump " + file + "\nkey Esc\n";
}

run_result run(const std::string& script, const std::map<std::string, std::string>& files = {}) {
    return run_layrun("key Space\n" + script, files, {"--sound-log", "sound.log"});
}

int bells(const run_result& r) { return bells_in(r.file("sound.log")); }

TEST(UndoInTheMenuBar, TakesBackToolsAndEraseAndDoesThemAgain) {
    for (uint8_t mode : {5, 13}) {
        SCOPED_TRACE(static_cast<int>(mode));
        keyboard_walk track;
        track.lay(CELL_SWITCH_H_ES, 8, 5).lay(CELL_STRAIGHT_H, 9, 5).key("Esc");
        keyboard_walk label;
        label.to_cell(8, 5).key("Space").key("k").key("Esc");
        keyboard_walk station;
        station.to_cell(14, 10).key("Space").key("Esc");
        std::string script = menu_item(CREATE_MENU, CREATE_LAYOUT) + track.script + dump_picture("track.pix");
        script += menu_item(CREATE_MENU, CREATE_LABELS) + label.script + menu_item(CREATE_MENU, CREATE_STATIONS) +
                  station.script + dump_picture("all.pix");
        // The layout tool blanks the status column, and so the label's
        // prompt there, as it ends: the picture before the undos.
        script += dump_picture("left.pix");
        script += "key #26\nkey #26\n" + dump_picture("undone.pix");   // the station and the label go
        script += "key #25\nkey #25\n" + dump_picture("redone.pix");
        script += dump_picture("kept.pix");   // the picture just before the Erase
        script += menu_item(CREATE_MENU, CREATE_ERASE) + "key y\n" + dump_picture("erased.pix");
        script += "key #26\n" + dump_picture("unerased.pix");
        script += "key #26\n" + dump_picture("still.pix");   // nothing before the Erase: the bell
        script += "key #25\n" + dump_picture("erased-again.pix") + quit;
        run_result r = run(script, {{"layrun.ini", settings_bytes(mode, 0, 0, 4)}});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.file("all.pix").size(), 200u * 321u);
        EXPECT_EQ(r.file("undone.pix"), r.file("track.pix"));
        EXPECT_NE(r.file("left.pix"), r.file("all.pix")) << "the prompt blanked";
        EXPECT_TRUE(r.file("redone.pix") == r.file("left.pix")) << "the redo brings back no prompt that was blanked";
        EXPECT_NE(r.file("erased.pix"), r.file("kept.pix"));
        EXPECT_EQ(r.file("unerased.pix"), r.file("kept.pix"));
        EXPECT_EQ(r.file("still.pix"), r.file("kept.pix"));
        EXPECT_EQ(r.file("erased-again.pix"), r.file("erased.pix"));
        EXPECT_EQ(bells(r), 1);
    }
}

TEST(UndoInTheMenuBar, ALoadStartsTheHistoryAfreshAndACancelledOneDoesNot) {
    keyboard_walk first, second;
    first.lay(CELL_CURVE_ES, 4, 4).key("Esc");
    second.lay(CELL_CURVE_NW, 6, 6).key("Esc");
    std::string script = menu_item(CREATE_MENU, CREATE_LAYOUT) + first.script;
    script += menu_item(FILE_MENU, FILE_SAVE) + "type PLAN\nkey Enter\nkey Space\n" + dump_picture("saved.pix");
    script += menu_item(CREATE_MENU, CREATE_LAYOUT) + second.script + dump_picture("second.pix");
    script += menu_item(FILE_MENU, FILE_LOAD) + "key Esc\n";   // cancelled: the history stays
    script += "key #26\n" + dump_picture("undone.pix") + "key #25\n";
    script += menu_item(FILE_MENU, FILE_LOAD) + "key Enter\nkey Space\n";   // PLAN
    script += "key #26\n" + dump_picture("loaded.pix") + "key #25\n" + dump_picture("loaded-still.pix") + quit;
    run_result r = run(script);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.file("saved.pix").size(), 200u * 321u);
    EXPECT_NE(r.file("second.pix"), r.file("saved.pix"));
    EXPECT_EQ(r.file("undone.pix"), r.file("saved.pix")) << "undone after the cancelled load";
    EXPECT_EQ(r.file("loaded.pix"), r.file("saved.pix"));
    EXPECT_EQ(r.file("loaded-still.pix"), r.file("saved.pix"));
    EXPECT_EQ(bells(r), 2) << "nothing to undo or redo after the load";
}

}  // namespace
