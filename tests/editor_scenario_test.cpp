// A whole track plan built through the menu bar, once with the keyboard and
// once pointing with the mouse: track, switch labels, stations and a caption,
// each tool left and entered again with the picture intact, then Erase.
#include "editor_script.h"
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/screen/fonts.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/menu.h"
#include "layrun/shell/startup.h"
#include "layrun/shell/title.h"

#include <gtest/gtest.h>

namespace {

// Runs layrun's main in this process until the script is used up.
int run_program(const std::string& script, int pointing) {
    start_machine(script, {{"layrun.ini", settings_bytes(13, static_cast<uint8_t>(pointing), 0, 4)}});
    try {
        load_settings();
        title_screen();
        main_menu();
    } catch (const program_exit& e) {
        return e.status;
    }
    return -1;
}

// Where two pictures first differ, as "x,y", or "" when they are the same.
std::string first_difference(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return std::to_string(i % 312) + "," + std::to_string(i / 312);
    return "";
}

// The drawing area (x 0..311) of a .pix dump.
std::string drawing_area(const std::string& pix) {
    std::string area;
    for (size_t row = 0; row + 321 <= pix.size(); row += 321) area += pix.substr(row, 312);
    return area;
}

struct expected_piece {
    int col, row, code;
};

// The loop: corners, two sides, top and bottom rows with a switch in each, and
// a siding ending in a reversing block.
const expected_piece plan[] = {
    {5, 5, CELL_CURVE_ES},  {17, 5, CELL_CURVE_WS},  {5, 12, CELL_CURVE_NE},   {17, 12, CELL_CURVE_NW},
    {5, 8, CELL_STRAIGHT_V}, {17, 8, CELL_STRAIGHT_V}, {8, 5, CELL_SWITCH_H_ES}, {14, 12, CELL_SWITCH_H_NW},
    {11, 5, CELL_STRAIGHT_H}, {11, 12, CELL_STRAIGHT_H}, {10, 8, CELL_REVERSE},
};

void check_plan() {
    for (const auto& p : plan) EXPECT_EQ(grid_cell(p.col, p.row), p.code) << p.col << "," << p.row;
    for (int row = 6; row <= 11; ++row) {
        EXPECT_EQ(grid_cell(5, row), CELL_STRAIGHT_V) << row;
        EXPECT_EQ(grid_cell(17, row), CELL_STRAIGHT_V) << row;
    }
    for (int col = 6; col <= 16; ++col) {
        if (col != 8) {
            EXPECT_EQ(grid_cell(col, 5), CELL_STRAIGHT_H) << col;
        }
        if (col != 14) {
            EXPECT_EQ(grid_cell(col, 12), CELL_STRAIGHT_H) << col;
        }
    }
    // Switch a at (8, 5) labelled in (9, 6); switch b at (14, 12) in (15, 13).
    EXPECT_EQ(layout.switch_pos[0][0], 8);
    EXPECT_EQ(layout.switch_pos[0][1], 5);
    EXPECT_EQ(layout.label_pos[0][0], 9);
    EXPECT_EQ(layout.label_pos[0][1], 6);
    EXPECT_EQ(layout.switch_pos[1][0], 14);
    EXPECT_EQ(layout.switch_pos[1][1], 12);
    EXPECT_EQ(layout.label_pos[1][0], 15);
    EXPECT_EQ(layout.label_pos[1][1], 13);
    // Two stations: freight cells marked.
    EXPECT_EQ(grid_cell(8, 2), CELL_STATION);
    EXPECT_EQ(grid_cell(21, 14), CELL_STATION);
}

void check_erased() {
    for (uint8_t b : layout.track_grid) ASSERT_EQ(b, CELL_EMPTY);
    for (int k = 0; k < SWITCH_LETTERS; ++k) ASSERT_FALSE(letter_in_use(k));
    for (uint8_t b : layout.screen_image) ASSERT_EQ(b, 0);
    for (auto* p : plane_buffers)
        for (int i = 0; i < PLANE_BUFFER_BYTES; ++i) ASSERT_EQ(p[i], 0);
}

// ---------------------------------------------------------------- keyboard

std::string menu_item(int item) { return "key Right 2\nkey Down\n" + (item ? "key Down " + std::to_string(item) + "\n" : std::string()) + "key Enter\n"; }

TEST(EditorScenario, KeyboardOnly) {
    std::string s = "key Space\n";  // the title screen
    keyboard_walk lay;
    lay.lay(CELL_CURVE_ES, 5, 5).lay(CELL_CURVE_WS, 17, 5).lay(CELL_CURVE_NE, 5, 12).lay(CELL_CURVE_NW, 17, 12);
    lay.lay(CELL_STRAIGHT_V, 5, 6, 5, 7, 5, 8, 5, 9, 5, 10, 5, 11, 17, 6, 17, 7, 17, 8, 17, 9, 17, 10, 17, 11);
    lay.lay(CELL_STRAIGHT_H, 6, 5, 7, 5, 9, 5, 10, 5, 11, 5, 12, 5, 13, 5, 14, 5, 15, 5, 16, 5);
    lay.lay(CELL_STRAIGHT_H, 6, 12, 7, 12, 8, 12, 9, 12, 10, 12, 11, 12, 12, 12, 13, 12, 15, 12, 16, 12);
    lay.lay(CELL_SWITCH_H_ES, 8, 5).lay(CELL_SWITCH_H_NW, 14, 12).lay(CELL_REVERSE, 10, 8).key("Esc");
    s += menu_item(0) + lay.script;
    keyboard_walk lab;
    lab.to_cell(8, 5).key("Space").key("a").to_cell(14, 12).key("Space").key("B").key("Esc");
    s += menu_item(1) + lab.script;
    keyboard_walk st;
    st.to_cell(7, 2).key("Space").to_cell(20, 14).key("Space").key("Esc");
    s += menu_item(2) + st.script;
    s += menu_item(5) + "key b\nkey h\nkey d\nkey 4 15\nkey 2 10\nkey Space\ntype MAIN LINE\nkey Enter\nkey Esc\n";
    // Every tool once more: the picture is the same in each.
    s += menu_item(0) + "dump layout.pix\ndump layout.png\nkey Esc\n";
    s += menu_item(1) + "dump label.pix\nkey Esc\n";
    s += menu_item(2) + "dump station.pix\nkey Esc\n";
    s += menu_item(5) + "key b\nkey h\nkey d\ndump text.pix\nkey Esc\n";
    s += menu_item(0) + "dump layout2.pix\nkey Esc\n";
    EXPECT_EQ(run_program(s, 0), 3);
    check_plan();
    std::string first = drawing_area(read_scratch_file("layout.pix"));
    ASSERT_EQ(first.size(), 200u * 312u);
    EXPECT_EQ(first_difference(drawing_area(read_scratch_file("label.pix")), first), "");
    EXPECT_EQ(first_difference(drawing_area(read_scratch_file("station.pix")), first), "");
    EXPECT_EQ(first_difference(drawing_area(read_scratch_file("text.pix")), first), "");
    EXPECT_EQ(first_difference(drawing_area(read_scratch_file("layout2.pix")), first), "");
    // The caption's first letter at (44, 179) in colour 1.
    const uint8_t* m = big_font + ('M' - 32) * 8;
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(first[(176 + r) * 312 + 40 + k], (m[r] & (0x80 >> k)) ? '1' : '0') << r << "," << k;

    EXPECT_EQ(run_program(s + menu_item(6) + "key y\n", 0), 3);
    check_erased();
}

// ---------------------------------------------------------------- mouse

TEST(EditorScenario, MouseOnly) {
    mouse_menu menu;
    std::string s = "mouse click left\nwait 200\n";  // the title screen
    auto tool = [&](int item, const std::string& inside) {
        mouse_menu m;
        m.create_item(item);
        s += m.script + inside + "wait 100\nmouse click right\nwait 200\n";
    };
    mouse_walk lay;
    auto piece = [&](int code, std::initializer_list<std::pair<int, int>> cells) {
        lay.click_at(316, 10 * code + 4);
        for (auto [c, r] : cells) lay.click_cell(c, r);
    };
    piece(CELL_CURVE_ES, {{5, 5}});
    piece(CELL_CURVE_WS, {{17, 5}});
    piece(CELL_CURVE_NE, {{5, 12}});
    piece(CELL_CURVE_NW, {{17, 12}});
    piece(CELL_STRAIGHT_V, {{5, 6}, {5, 7}, {5, 8}, {5, 9}, {5, 10}, {5, 11}, {17, 6}, {17, 7}, {17, 8}, {17, 9}, {17, 10}, {17, 11}});
    piece(CELL_STRAIGHT_H, {{6, 5}, {7, 5}, {9, 5}, {10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}, {15, 5}, {16, 5}});
    piece(CELL_STRAIGHT_H, {{6, 12}, {7, 12}, {8, 12}, {9, 12}, {10, 12}, {11, 12}, {12, 12}, {13, 12}, {15, 12}, {16, 12}});
    piece(CELL_SWITCH_H_ES, {{8, 5}});
    piece(CELL_SWITCH_H_NW, {{14, 12}});
    piece(CELL_REVERSE, {{10, 8}});
    tool(0, lay.script);
    mouse_walk lab;
    lab.click_cell(8, 5).key("a").click_cell(14, 12).key("b");
    tool(1, lab.script);
    mouse_walk st;
    st.wait(100).click_cell(7, 2).wait(100).click_cell(20, 14).wait(100);
    tool(2, st.script);
    mouse_walk tx;
    tx.key("b").key("h").key("d").wait(100).click_at(40, 179);
    tool(5, tx.script + "type MAIN LINE\nkey Enter\n");
    tool(0, "dump layout.pix\n");
    tool(1, "dump label.pix\n");
    tool(2, "");  // its preview blinks at the pointer, so it is looked at from the next tool
    tool(0, "dump layout2.pix\n");
    EXPECT_EQ(run_program(s, 1), 3);
    check_plan();
    std::string first = drawing_area(read_scratch_file("layout.pix"));
    ASSERT_EQ(first.size(), 200u * 312u);
    EXPECT_EQ(first_difference(drawing_area(read_scratch_file("label.pix")), first), "");
    EXPECT_EQ(first_difference(drawing_area(read_scratch_file("layout2.pix")), first), "");
    EXPECT_NE(first.substr(176 * 312 + 36, 8), std::string(8, '0'));  // the caption

    mouse_menu erase;
    erase.create_item(6);
    EXPECT_EQ(run_program(s + erase.script + "key y\n", 1), 3);
    check_erased();
}

}  // namespace
