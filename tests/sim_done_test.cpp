// A small layout run by hand from start to end: a loop with a switch, a
// siding ending in a reversing block, and a station; two trains.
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

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The loop runs round cells (5..17, 5..12); switch a at (12, 5) leads down a
// siding to a reversing block at (12, 8); a station stands below the bottom row.
std::string build_layout() {
    keyboard_walk lay;
    lay.lay(CELL_CURVE_ES, 5, 5).lay(CELL_CURVE_WS, 17, 5).lay(CELL_CURVE_NE, 5, 12).lay(CELL_CURVE_NW, 17, 12);
    lay.lay(CELL_STRAIGHT_V, 5, 6, 5, 7, 5, 8, 5, 9, 5, 10, 5, 11, 17, 6, 17, 7, 17, 8, 17, 9, 17, 10, 17, 11, 12, 6,
            12, 7);
    lay.lay(CELL_STRAIGHT_H, 6, 5, 7, 5, 8, 5, 9, 5, 10, 5, 11, 5, 13, 5, 14, 5, 15, 5, 16, 5);
    lay.lay(CELL_STRAIGHT_H, 6, 12, 7, 12, 8, 12, 9, 12, 10, 12, 11, 12, 12, 12, 13, 12, 14, 12, 15, 12, 16, 12);
    lay.lay(CELL_SWITCH_H_ES, 12, 5).lay(CELL_REVERSE, 12, 8).key("Esc");
    keyboard_walk lab;
    lab.to_cell(12, 5).key("Space").key("a").key("Esc");
    keyboard_walk st;
    st.to_cell(9, 13).key("Space").key("Esc");
    return lay.script + lab.script + st.script;
}

// Row y of a .pix dump in the scratch directory.
std::string pix_row(const std::string& dump, int y) {
    std::string pix = read_scratch_file(dump);
    return pix.size() >= 200u * 321u ? pix.substr(static_cast<size_t>(y) * 321, 320) : std::string();
}

// The x of the right-hand pixel of the first car (two pixels of colour 2) found
// on row y from x0 to x1, or -1.
int car_x(const std::string& dump, int y, int x0, int x1) {
    std::string row = pix_row(dump, y);
    for (int x = x1; x > x0 && x < static_cast<int>(row.size()); --x)
        if (row[x] == '2' && row[x - 1] == '2') return x;
    return -1;
}

// The 8 x 8 cell (col, row) of a .pix dump, as 64 digits.
std::string dump_cell(const std::string& dump, int col, int row) {
    std::string cell;
    for (int r = 0; r < 8; ++r) cell += pix_row(dump, 8 * row + r).substr(8 * col, 8);
    return cell;
}

std::string pattern_cell(const uint8_t* bitmap, char on) {
    std::string cell;
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) cell += (bitmap[r] & (0x80 >> k)) ? on : '0';
    return cell;
}

TEST(SimDone, TwoTrainsSidingReversalFreightAndCrash) {
    // Fast; two trains: two cars Express, one car Switcher.
    std::string run = "key 3\nkey 2\nkey 2\nkey 1\nkey 4\nkey 1\n";
    keyboard_walk place;
    place.to_cell(15, 5).key("Space").key("7");   // train 1 heading west on the top row
    place.to_cell(14, 12).key("Space").key("7");  // train 2 heading west on the bottom row
    run += place.script + "dump start.pix\nkey Space\nkey a\n";  // start, and throw switch a at once
    // Program time from here on: the switch key came at T; each line below 20 ms after the one before.
    run += "wait 1480\ndump siding.pix\n";                      // T + 1.5 s: train 1 down the siding
    run += "wait 1480\ndump back.pix\n";                        // T + 3 s: back on the top row, heading east
    run += "wait 480\ndump later.pix\n";                        // T + 3.5 s
    run += "wait 960\nkey +\nkey 2\nwait 480\ndump loaded.pix\n";  // T + 4.5 s: train 2 takes the freight
    run += "wait 2460\nkey -\nkey 2\nwait 480\ndump unloaded.pix\n";  // T + 7.5 s: and sets it down
    run += "wait 2240\n";                                        // T + 10.2 s: train 1 runs into train 2
    for (int i = 0; i < 16; ++i) run += "dump crash" + std::to_string(i) + ".pix\n";
    run += "wait 1000\ndump after.pix\nkey Esc\n";
    start_machine(build_layout() + run, {{"layrun.ini", settings_bytes(5, 0, 0, 4)}}, {"--sound-log", "sound.log"});
    load_settings();
    layout_tool();
    label_tool();
    station_tool();
    const std::vector<uint8_t> picture(layout.screen_image, layout.screen_image + SCREEN_IMAGE_BYTES);
    const std::vector<uint8_t> grid(layout.track_grid, layout.track_grid + GRID_CELLS);
    ASSERT_EQ(grid_cell(10, 13), CELL_STATION);
    run_manual();

    // Placed: train 1's cars at x 124 and 127 on the top row, train 2 at x 116 on the bottom.
    EXPECT_EQ(car_x("start.pix", 43, 100, 140), 127);
    EXPECT_EQ(car_x("start.pix", 99, 100, 140), 116);
    // The switch was thrown with its click, and train 1 went down the siding...
    std::string sounds = read_scratch_file("sound.log");
    EXPECT_NE(sounds.find(" tone 54272 100\n"), std::string::npos) << sounds;
    int siding_cars = 0;
    for (int y = 48; y < 64; ++y) siding_cars += pix_row("siding.pix", y).substr(96, 8).find("22") != std::string::npos;
    EXPECT_GT(siding_cars, 0);
    EXPECT_EQ(car_x("siding.pix", 43, 0, 140), -1);
    // ...reversed in the block and came back out heading east, one pixel a tick,
    // while the Switcher moved a pixel every fourth tick.
    int back = car_x("back.pix", 43, 96, 150), later = car_x("later.pix", 43, 96, 150);
    ASSERT_GT(back, 100);
    EXPECT_GE(later - back, 9);
    EXPECT_LE(later - back, 12);
    int slow_back = car_x("back.pix", 99, 60, 120), slow_later = car_x("later.pix", 99, 60, 120);
    EXPECT_GE(slow_back - slow_later, 2);
    EXPECT_LE(slow_back - slow_later, 3);
    // Freight: the station's crates went with train 2 and came back.
    static const uint8_t crates[8] = {0x00, 0x76, 0x76, 0x00, 0x76, 0x06, 0x76, 0x00};
    EXPECT_EQ(dump_cell("start.pix", 10, 13), pattern_cell(crates, '3'));
    EXPECT_EQ(dump_cell("loaded.pix", 10, 13), std::string(64, '0'));
    EXPECT_EQ(dump_cell("unloaded.pix", 10, 13), pattern_cell(crates, '3'));
    // The crash: its sound, its mark for a moment, then train 1 is gone and one train is left.
    EXPECT_NE(sounds.find(" tone 57344 80\n"), std::string::npos) << sounds;
    // The mark: pixels of colour 3 on and around the bottom row, where no car
    // or rail shows that colour.
    auto mark_pixels = [](const std::string& dump) {
        int n = 0;
        for (int y = 92; y < 104; ++y) {
            std::string row = pix_row(dump, y).substr(48, 92);
            n += static_cast<int>(std::count(row.begin(), row.end(), '3'));
        }
        return n;
    };
    EXPECT_EQ(mark_pixels("crash0.pix"), 0);
    int shown = -1;
    for (int i = 0; i < 16 && shown < 0; ++i)
        if (mark_pixels("crash" + std::to_string(i) + ".pix") >= 5) shown = i;
    ASSERT_GE(shown, 0) << "no dump shows the crash mark";
    EXPECT_EQ(mark_pixels("after.pix"), 0);
    // Removed: one car left on the bottom row, none elsewhere on the loop, and "1" in the status column.
    std::string bottom = pix_row("after.pix", 99).substr(0, 312);
    EXPECT_EQ(std::count(bottom.begin(), bottom.end(), '2'), 2);
    EXPECT_EQ(car_x("after.pix", 43, 0, 311), -1);
    std::string digit;
    for (int r = 0; r < 8; ++r) digit += pix_row("after.pix", 80 + r).substr(312, 8);
    EXPECT_EQ(digit, pattern_cell(big_font + ('1' - 32) * 8, '1'));
    // Esc: the picture and the grid are as they were before the run.
    EXPECT_EQ(getmode(), 3);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), layout.screen_image));
    EXPECT_TRUE(std::equal(grid.begin(), grid.end(), layout.track_grid));
}

}  // namespace
