// The graphics cursor and the mouse readers.
#include "g2/g2.h"
#include "harness.h"
#include "io/io.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/shell/startup.h"

#include <gtest/gtest.h>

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

}  // namespace
