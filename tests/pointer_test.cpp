// The graphics cursor and the mouse readers.
#include "g2/g2.h"
#include "harness.h"
#include "io/io.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/shell/startup.h"
#include "platform/machine_feed.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Cursor : ::testing::Test {
    void SetUp() override {
        start_machine("");
        load_settings();
        setmode(5);
        cursor_x = 164;
        cursor_y = 99;
    }
};

TEST_F(Cursor, DrawnTwiceLeavesTheScreenAsItWas) {
    point(164, 99, 2, 0);
    draw_cursor();
    EXPECT_EQ(read_point(164, 99), 1);  // exclusive-or of colour 3 over colour 2
    EXPECT_EQ(read_point(164, 97), 3);
    draw_cursor();
    EXPECT_EQ(read_point(164, 99), 2);
    EXPECT_EQ(read_point(164, 97), 0);
}

TEST_F(Cursor, StepsAreClampedToTheToolsLimits) {
    struct {
        int x, y, dx, dy, step, xmin, xmax, ymin, ymax, want_x, want_y;
    } cases[] = {
        {308, 99, 1, 0, 8, 4, 308, 3, 195, 308, 99},
        {300, 99, 1, 0, 8, 4, 308, 3, 195, 308, 99},
        {316, 4, 0, -1, 10, 4, 320, 4, 195, 316, 4},
        {4, 195, -1, 1, 8, 4, 316, 3, 195, 4, 195},
        {100, 100, 1, 1, 1, 0, 320, 0, 199, 101, 101},
    };
    for (const auto& c : cases) {
        cursor_x = static_cast<int16_t>(c.x);
        cursor_y = static_cast<int16_t>(c.y);
        draw_cursor();
        cursor_step(c.dx, c.dy, c.step, c.xmin, c.xmax, c.ymin, c.ymax);
        EXPECT_EQ(cursor_x, c.want_x);
        EXPECT_EQ(cursor_y, c.want_y);
        draw_cursor();
        EXPECT_EQ(read_point(c.want_x, c.want_y - 2), 0) << "the old cursor was removed";
    }
    int col = 0, row = 0;
    cursor_x = 316;
    cursor_y = 195;
    cursor_cell(&col, &row);
    EXPECT_EQ(col, 39);
    EXPECT_EQ(row, 24);
}

TEST(MouseReaders, ClickKeysAndHeldButtons) {
    start_machine("mouse down left\nwait 50\nmouse up left\nmouse click right\nwait 50\n");
    load_settings();
    pointing_device = 1;
    EXPECT_EQ(mouse_reset(), -1);
    while (kbhit() == 0 && mouse_click_key() == KEY_NONE) {
    }
    // Held: every query says Space.
    EXPECT_EQ(mouse_click_key(), 32);
    EXPECT_EQ(mouse_click_key(), 32);
    // A poll of the keyboard lets program time pass, as in every loop of the program.
    int key = 32;
    while (key == 32 && kbhit() == 0) key = mouse_click_key();
    EXPECT_EQ(key, KEY_NONE);  // released
    while (key == KEY_NONE && kbhit() == 0) key = mouse_click_key();
    EXPECT_EQ(key, 27);  // the right click, while it is held
    while (key == 27 && kbhit() == 0) key = mouse_click_key();
    EXPECT_EQ(key, KEY_NONE);
}

TEST(MouseReaders, NoDriverAnswersReset) {
    start_machine("", {}, {"--no-mouse"});
    int m1 = 0, m2 = 0, m3 = 0, m4 = 0;
    mouse_call(&m1, &m2, &m3, &m4);
    EXPECT_EQ(m1, 0);
    EXPECT_EQ(m2, 0xFFFF);
    EXPECT_EQ(mouse_reset(), 0);
}

TEST(MouseReaders, PositionIsInScreenPixels) {
    start_machine("mouse at 319 199\n");
    load_settings();
    mouse_reset();
    int16_t x = 0, y = 0;
    for (int polls = 0; polls < 100 && x != 319; ++polls) {
        kbhit();  // lets a millisecond of program time pass
        mouse_pos(&x, &y);
    }
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 199);
}

// The window's pointer steering a menu: its travel is counted in steps of
// one item (a text row of 8 driver rows, a menu title of 72 driver
// columns), so that a move of one item moves the highlight one item,
// whether it comes in one poll or over many; a higher sensitivity needs
// less travel.
TEST(MouseSteering, AMoveOfOneItemMovesOneItem) {
    constexpr int N = KEY_NONE;
    const struct {
        const char* what;
        int sensitivity;
        double dx, dy;                // the whole travel, driver units
        std::vector<double> shares;   // of it between one poll and the next
        std::vector<int> keys;        // what each poll gives
    } cases[] = {
        {"a row down in one flick", 100, 0, 8, {1}, {336}},
        {"a row up over three polls", 100, 0, -8, {0.25, 0.5, 0.25}, {N, N, 328}},
        {"a row down over ten polls", 100, 0, 8, std::vector<double>(10, 0.1),
         {N, N, N, N, N, N, N, N, N, 336}},
        {"two rows down over four polls", 100, 0, 16, {0.25, 0.25, 0.25, 0.25}, {N, 336, N, 336}},
        {"three rows in one poll: one item a poll", 100, 0, 24, {1, 0}, {336, N}},
        {"a title's width right over three polls", 100, 72, 0, {0.3, 0.4, 0.3}, {N, N, 333}},
        {"a title's width left", 100, -72, 0, {1}, {331}},
        {"a little down and up again", 100, 0, 6, {1, -1, 1, -1}, {N, N, N, N}},
        {"half a row at 100", 100, 0, 4, {1}, {N}},
        {"half a row at 200", 200, 0, 4, {1}, {336}},
        {"a row at 50", 50, 0, 8, {1}, {N}},
        {"two rows at 50", 50, 0, 16, {0.5, 0.5}, {N, 336}},
        {"far beyond the counters in one poll", 1000, 0, -100000, {1, 0}, {328, N}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_machine("", {}, {"--mouse-sensitivity", std::to_string(c.sensitivity)});
        load_settings();
        setmode(3);
        mouse_reset();
        std::vector<int> keys;
        for (double share : c.shares) {
            machine_mouse_motion_host(c.dx * share, c.dy * share);
            keys.push_back(mouse_menu_key());
        }
        EXPECT_EQ(keys, c.keys);
    }
    // A rest ends a move: what it left short of a step is not counted.
    start_machine("");
    load_settings();
    setmode(3);
    mouse_reset();
    machine_mouse_motion_host(0, 6);
    EXPECT_EQ(mouse_menu_key(), KEY_NONE);
    pause_ms(300);
    machine_mouse_motion_host(0, 6);
    EXPECT_EQ(mouse_menu_key(), KEY_NONE) << "three quarters of a row, a rest, three quarters more";
    machine_mouse_motion_host(0, 2);
    EXPECT_EQ(mouse_menu_key(), 336) << "a row since the rest";
}

}  // namespace
