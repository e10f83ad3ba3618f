// The BIOS text services of the shared library.
#include "g2/g2.h"
#include "harness.h"
#include "layrun/screen/screen.h"
#include "platform/video.h"

#include <gtest/gtest.h>

namespace {

// Each test starts on a new machine in text mode 3 with no scripted keys, so no text or cursor
// position carries over from another test.
struct TextScreen : ::testing::Test {
    void SetUp() override {
        start_machine("");
        setmode(3);
    }
    static std::pair<int, int> cursor() {
        int r = 0, c = 0;
        getcurs(&r, &c, 0);
        return {r, c};
    }
};

TEST_F(TextScreen, PutchAdvancesAndWrapsWithoutScrolling) {
    // The order matters: the first case leaves an x at row 0, column 0, and the check after the
    // loop relies on it. Writing in the last cell, row 24, column 79, takes the cursor back to the
    // top.
    struct {
        int row, col, want_row, want_col;
    } cases[] = {{0, 0, 0, 1}, {3, 78, 3, 79}, {3, 79, 4, 0}, {24, 79, 0, 0}};
    for (const auto& c : cases) {
        setcurs(c.row, c.col, 0);
        bios_putch('x', 112);
        EXPECT_EQ(cursor(), std::make_pair(c.want_row, c.want_col)) << c.row << "," << c.col;
        EXPECT_EQ(video_text_char(c.row, c.col), 'x');
        EXPECT_EQ(video_text_attr(c.row, c.col), 112);
    }
    // Row 0 is still where it was: nothing scrolled.
    EXPECT_EQ(video_text_char(0, 0), 'x');
}

TEST_F(TextScreen, EmptyStringOnlyMovesTheCursor) {
    xy_putstr(5, 7, "", 7);
    EXPECT_EQ(cursor(), std::make_pair(5, 7));
    EXPECT_EQ(text_row(5), std::string(80, ' '));
}

TEST_F(TextScreen, SetmodeOfGetmodeClearsAndKeepsTheMode) {
    xy_putstr(2, 2, "hello", 112);
    EXPECT_EQ(setmode(getmode()), 3);
    EXPECT_EQ(getmode(), 3);
    EXPECT_EQ(video_text_char(2, 2), ' ');
    EXPECT_EQ(video_text_attr(2, 2), 7);
}

TEST_F(TextScreen, MakeboxFramesItsInterior) {
    // The sizes are those of the interior, so 3 by 1 gives a frame five columns wide and three
    // rows high. The bytes are line-drawing characters of the PC character set.
    makebox(1, 2, 3, 1, 0);
    EXPECT_EQ(text_row(1).substr(2, 5), "\xDA\xC4\xC4\xC4\xBF");
    EXPECT_EQ(text_row(2).substr(2, 5), "\xB3   \xB3");
    EXPECT_EQ(text_row(3).substr(2, 5), "\xC0\xC4\xC4\xC4\xD9");
    makebox(5, 0, 0, 0, 1);  // a child box: tee corners; zero sizes put the corners side by side
    EXPECT_EQ(text_row(5).substr(0, 3), "\xC2\xC2 ");
    EXPECT_EQ(text_row(6).substr(0, 3), "\xC0\xD9 ");
}

TEST_F(TextScreen, PutnumRightAlignsInFiveColumns) {
    struct {
        unsigned n;
        const char* shown;
    } cases[] = {{0, "    0"}, {42, "   42"}, {65535, "65535"}, {10000, "10000"}, {9999, " 9999"}};
    for (const auto& c : cases) {
        // Each number is written over the last, so the padding must be real blanks: 9999 has to
        // erase the leading 1 of 10000.
        setcurs(0, 0, 0);
        bios_putnum(c.n, 7);
        EXPECT_EQ(text_row(0).substr(0, 5), c.shown);
    }
}

TEST_F(TextScreen, IntcallReachesTheVideoServices) {
    reg r{};
    r.r_ax = 0x0200;  // set cursor
    // The row is in the high byte and the column in the low one: 0x0A is 10 and 0x14 is 20.
    r.r_dx = 0x0A14;
    intcall(&r, &r, 0x10);
    EXPECT_EQ(cursor(), std::make_pair(10, 20));
    // The same struct takes the results, so it is cleared before it is used for another call.
    r = reg{};
    r.r_ax = 0x0F00;  // get mode
    intcall(&r, &r, 0x10);
    // Only the low byte holds the mode; the BIOS returns the number of columns in the high one.
    EXPECT_EQ(r.r_ax & 0xFF, 3);
    r = reg{};
    r.r_ax = 0x0100;  // key available: none, so the zero flag is set
    intcall(&r, &r, 0x16);
    EXPECT_TRUE(r.r_flags & 0x40);
}

}  // namespace
