// A manual train run as the menu bar starts it: track laid with the Layout
// tool, then a run in manual mode on it, watched through screen dumps.
#include "editor_script.h"
#include "g2/g2.h"
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/editor/editor.h"
#include "layrun/screen/fonts.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"
#include "layrun/sim/sim.h"

#include <sstream>

#include <gtest/gtest.h>

namespace {

// Line `row` of a dump in the scratch directory.
std::string line(const std::string& dump, int row) {
    std::istringstream in(read_scratch_file(dump));
    std::string l;
    for (int i = 0; i <= row && std::getline(in, l); ++i) {
    }
    return l;
}

// The status column of a .pix dump shows character ch in the cell at hot spot y.
bool column_cell(const std::string& dump, int y, char ch) {
    const uint8_t* glyph = big_font + (ch - 32) * 8;
    for (int row = 0; row < 8; ++row) {
        const std::string l = line(dump, y - 3 + row);
        if (l.size() < 320) return false;
        const std::string cells = l.substr(312, 8);
        for (int k = 0; k < 8; ++k)
            if (cells[k] != ((glyph[row] & (0x80 >> k)) ? '1' : '0')) return false;
    }
    return true;
}

TEST(SimScenario, ManualRunOnALaidTrack) {
    keyboard_walk lay;
    lay.lay(CELL_STRAIGHT_H, 18, 12, 19, 12, 20, 12, 21, 12, 22, 12, 23, 12, 24, 12).key("Esc");
    std::string script = lay.script;
    script += "key 4\nkey 1\nkey 2\nkey 4\n";                              // fastest, one train of two cars, Express
    script += "key Space\nkey 3\ndump start.pix\nkey Space\n";             // placed at (20, 12) heading east
    script += "wait 90\ndump run.pix\nkey Esc\n";
    start_machine(script);
    load_settings();
    layout_tool();
    const std::vector<uint8_t> picture(layout.screen_image, layout.screen_image + SCREEN_IMAGE_BYTES);
    run_manual();
    // Before the start: "Any Key to Start" in the status column, the train
    // at the cell centre, its second car 3 pixels behind.
    EXPECT_TRUE(column_cell("start.pix", 3, 'A'));
    EXPECT_EQ(line("start.pix", 99).substr(160, 5), "22022");
    // Running: "  Trains ", one train, the clock at 000, the train further east.
    EXPECT_TRUE(column_cell("run.pix", 19, 'T'));
    EXPECT_TRUE(column_cell("run.pix", 83, '1'));
    for (int y : {123, 131, 139}) EXPECT_TRUE(column_cell("run.pix", y, '0')) << y;
    const std::string row = line("run.pix", 99);
    EXPECT_EQ(row.substr(160, 5), "00000");
    EXPECT_NE(row.substr(165, 30).find("22022"), std::string::npos);
    // Esc ended the run in text mode with the layout picture as it was.
    EXPECT_EQ(getmode(), 3);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), layout.screen_image));
}

}  // namespace
