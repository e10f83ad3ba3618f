// Whether the layout holds work that is in no file (layout_changed, and the
// platform's platform_has_unsaved_work beside it): an editing action that
// changes the layout marks it, one that changes nothing and entering and
// leaving a tool do not, and a save, a load and an erase that succeed clear
// it while failed ones leave it.
#include "editor_script.h"
#include "fault_injection.h"
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/editor/editor.h"
#include "layrun/editor/erase.h"
#include "layrun/editor/paint.h"
#include "layrun/config/settings.h"
#include "layrun/files/layout_file.h"
#include "platform/dos_file.h"
#include "platform/fault_seam.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

bool unsaved() {
    EXPECT_EQ(layout_changed(), platform_has_unsaved_work()) << "the platform is told";
    return layout_changed();
}

TEST(LayoutChanged, EditingActionsMarkItAndVisitsDoNot) {
    keyboard_walk track;
    track.lay(CELL_STRAIGHT_H, 5, 5).key("Esc");
    keyboard_walk label;   // a switch at (5, 5), labelled a
    label.to_cell(5, 5).key("Space").text("a").key("Esc");
    keyboard_walk undone;   // a piece laid, then the blank piece stamped over it
    undone.lay(CELL_STRAIGHT_H, 8, 8).lay(CELL_EMPTY, 8, 8).key("Esc");
    const struct {
        const char* what;
        std::string script;
        std::function<void()> tool;
        bool edits;
    } cases[] = {
        {"a track piece laid", track.script, layout_tool, true},
        {"the layout tool visited", "key Esc\n", layout_tool, false},
        {"the blank piece stamped on an empty cell", "key Space\nkey Esc\n", layout_tool, false},
        {"a piece laid and stamped over with the blank piece", undone.script, layout_tool, false},
        {"a switch labelled", label.script, label_tool, true},
        {"the label tool visited", "key Esc\n", label_tool, false},
        {"a station placed", "key Space\nkey Esc\n", station_tool, true},
        {"the station tool visited, its preview blinking", "wait 2000\nkey Esc\n", station_tool, false},
        {"the pen put down", "key Space\nkey Esc\n", paint_tool, true},
        {"the paint tool visited", "key Esc\n", paint_tool, false},
        {"a fill", "key Space\nkey Esc\n", fill_tool, true},
        {"the fill tool visited", "key Esc\n", fill_tool, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_layrun(c.script);
        grid_cell(5, 5) = CELL_SWITCH_H_WS;
        ASSERT_FALSE(unsaved()) << "a new layout holds nothing";
        run_command(c.tool);
        EXPECT_EQ(unsaved(), c.edits);
    }
}

TEST(LayoutChanged, KeptBySaveLoadAndEraseThatSucceed) {
    keyboard_walk track, more, again;
    track.lay(CELL_STRAIGHT_H, 5, 5).key("Esc");
    more.lay(CELL_STRAIGHT_H, 6, 5).key("Esc");
    again.lay(CELL_STRAIGHT_H, 5, 5).key("Esc");   // what the layout holds there already
    // File > Save as PLAN and its message; File > Load of PLAN and its
    // message; Erase with Y.
    start_layrun(track.script + "type PLAN\nkey Enter\nkey Space\n" + more.script + "key Enter\nkey Space\n" +
                 again.script + more.script + "key y\n");
    run_command(layout_tool);
    ASSERT_TRUE(unsaved());
    run_command(file_save);
    EXPECT_FALSE(unsaved()) << "saved";
    run_command(layout_tool);
    ASSERT_TRUE(unsaved());
    run_command(file_load);
    EXPECT_FALSE(unsaved()) << "loaded";
    run_command(layout_tool);
    EXPECT_FALSE(unsaved()) << "a piece laid where the loaded layout has it already";
    run_command(layout_tool);
    ASSERT_TRUE(unsaved());
    run_command(erase_command);
    EXPECT_FALSE(unsaved()) << "erased";
}

TEST(LayoutChanged, FailedSavesAndLoadsKeepItChanged) {
    keyboard_walk track;
    track.lay(CELL_STRAIGHT_H, 5, 5).key("Esc");
    // A save as PLAN whose NAME.SCR cannot be written, and its message; a
    // load of BAD, a damaged layout file, and its message; a load of CUT, a
    // layout whose picture is cut short, and its message.
    start_layrun(track.script + "type PLAN\nkey Enter\nkey Space\nkey Enter\nkey Space\nkey Right\nkey Enter\nkey Space\n",
                 {{"BAD.LYT", std::string(100, '\0')}, {"BAD.SCR", std::string(IMAGE_FILE_BYTES, '\0')},
                  {"CUT.SCR", std::string(100, '\0')}});
    ASSERT_EQ(write_layout_file("b:\\CUT.LYT", layout), -1);
    run_command(layout_tool);
    ASSERT_TRUE(unsaved());
    dos_fail_next(dos_step::write, LAYOUT_FILE_BYTES + 100);
    run_command(file_save);
    EXPECT_FALSE(dos_fault_armed()) << "the step was taken";
    EXPECT_TRUE(unsaved()) << "the save failed";
    run_command(file_load);
    EXPECT_STREQ(layout.layout_name, "BAD.LYT");
    EXPECT_TRUE(unsaved()) << "the layout file was refused";
    run_command(file_load);
    EXPECT_STREQ(layout.layout_name, "CUT.LYT");
    EXPECT_TRUE(unsaved()) << "the picture was cut short";
}

}  // namespace
