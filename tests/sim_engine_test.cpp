// The movement engine on small pixel fixtures: cars following straights,
// curves and switches, reversing blocks, crashes and wreck removal, the
// screen edges, and putting trains on the layout.
#include "g2/g2.h"
#include "harness.h"
#include "io/io.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/track_pieces.h"
#include "layrun/shell/startup.h"
#include "layrun/sim/run_state.h"
#include "layrun/sim/tables.h"
#include "layrun/sim/train_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using picture = std::vector<uint8_t>;

// Every pixel of the screen as read_point sees it.
picture snapshot() {
    picture p(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) p[y * 320 + x] = static_cast<uint8_t>(read_point(x, y));
    return p;
}

int differing_pixels(const picture& a, const picture& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

struct SimEngine : ::testing::Test {
    void SetUp() override {
        start_machine("");
        load_settings();
        setmode(display_mode);
        for (train_record& train : run.trains) {
            for (auto& xy : train.car_pos) xy[0] = xy[1] = NO_CAR;
            std::memset(train.car_dir, 0, sizeof train.car_dir);
            train.crashed = 0;
            train.crash_pos[0] = train.crash_pos[1] = 0;
        }
    }
    void TearDown() override { release_plane_buffers(); }

    // A track piece in the picture and its code in the grid.
    static void lay(int code, int col, int row) {
        draw_pattern(piece_patterns[code], 1, 8 * col + 4, 8 * row + 3, 0, 1);
        grid_cell(col, row) = static_cast<uint8_t>(code);
    }
    // A car of train 0 drawn at (x, y).
    static void put_car(int car, int x, int y, int heading) {
        run.trains[0].car_pos[car][0] = static_cast<int16_t>(x);
        run.trains[0].car_pos[car][1] = static_cast<int16_t>(y);
        run.trains[0].car_dir[car] = static_cast<int8_t>(heading);
        toggle_car(x, y);
    }
    static int step(int cars, int run_flag = -1) {
        return step_train(run.trains[0], cars, run_flag);
    }
    static int x0() { return run.trains[0].car_pos[0][0]; }
    static int y0() { return run.trains[0].car_pos[0][1]; }
    static int h0() { return run.trains[0].car_dir[0]; }
};

// ---------------------------------------------------------------- following the channel

TEST_F(SimEngine, StraightsKeepHeadingAndToggleOnlyTheCar) {
    struct {
        int code, heading, dx, dy;
    } cases[] = {
        {CELL_STRAIGHT_H, 3, 1, 0},
        {CELL_STRAIGHT_H, -3, -1, 0},
        {CELL_STRAIGHT_V, 2, 0, -1},
        {CELL_STRAIGHT_V, -2, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        setmode(5);
        for (int i = 0; i < 5; ++i)
            lay(c.code, 10 + i * (c.code == CELL_STRAIGHT_H), 10 + i * (c.code == CELL_STRAIGHT_V));
        const picture track = snapshot();
        const bool across = c.code == CELL_STRAIGHT_H;
        const int sx = 8 * (across ? 12 : 10) + 4, sy = 8 * (across ? 10 : 12) + 3;   // the middle cell's centre
        put_car(0, sx, sy, c.heading);
        for (int i = 1; i <= 12; ++i) {   // across a cell boundary
            ASSERT_EQ(step(1), 0);
            EXPECT_EQ(x0(), sx + i * c.dx);
            EXPECT_EQ(y0(), sy + i * c.dy);
            EXPECT_EQ(h0(), c.heading);
        }
        EXPECT_EQ(read_point(x0(), y0()), 2);
        EXPECT_EQ(read_point(x0() - 1, y0() + 1), 2);
        toggle_car(x0(), y0());
        EXPECT_EQ(differing_pixels(snapshot(), track), 0);   // rails untouched, no trace left
    }
}

TEST_F(SimEngine, OpenGroundKeepsEveryHeading) {
    // Nothing ahead: each heading runs straight on, and the moves toggle
    // exactly the pixels that leave and enter the car.
    for (int heading : {2, -2, 3, -3, 4, -4, 5, -5}) {
        SCOPED_TRACE(heading);
        setmode(5);
        put_car(0, 100, 100, heading);
        for (int i = 0; i < 5; ++i) ASSERT_EQ(step(1), 0);
        const int8_t* d = heading_step[heading_index(heading)];
        EXPECT_EQ(x0(), 100 + 5 * d[0]);
        EXPECT_EQ(y0(), 100 + 5 * d[1]);
        EXPECT_EQ(h0(), heading);
        toggle_car(x0(), y0());
        const picture p = snapshot();
        EXPECT_EQ(std::count(p.begin(), p.end(), 0), 320 * 200);
    }
}

TEST_F(SimEngine, EastMeetsRailAndTurns) {
    // A rail ahead on the lower side turns the car north-east, on the upper
    // side south-east; the move enters the diagonal at once.
    struct {
        int rail_dy, heading;
    } cases[] = {{1, 4}, {0, -5}};
    for (const auto& c : cases) {
        setmode(5);
        point(101, 50 + c.rail_dy, 1, 0);
        put_car(0, 100, 50, 3);
        EXPECT_EQ(step(1), 0);
        EXPECT_EQ(h0(), c.heading);
        EXPECT_EQ(x0(), 101);
        EXPECT_EQ(y0(), c.heading == 4 ? 49 : 51);
    }
}

TEST_F(SimEngine, CurveCarriesTheCarRoundTheBend) {
    // West-east straight into a west-south curve, then down a north-south
    // straight: the car leaves heading south in the channel of the straight.
    lay(CELL_STRAIGHT_H, 4, 5);
    lay(CELL_CURVE_WS, 5, 5);
    lay(CELL_STRAIGHT_V, 5, 6);
    lay(CELL_STRAIGHT_V, 5, 7);
    const picture track = snapshot();
    put_car(0, 36, 43, 3);
    std::vector<int> headings;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(step(1), 0) << "step " << i;
        if (headings.empty() || headings.back() != h0()) headings.push_back(h0());
    }
    EXPECT_EQ(headings, (std::vector<int>{3, -5, -2}));
    EXPECT_EQ(x0(), 44);   // block x 43..44, between the rails at 42 and 45
    EXPECT_GT(y0(), 56);
    toggle_car(x0(), y0());
    EXPECT_EQ(differing_pixels(snapshot(), track), 0);
}

TEST_F(SimEngine, SwitchRoutesByItsPoints) {
    // A west-east switch with a west-south branch: as drawn the train runs
    // straight through; with the points thrown it takes the branch.
    for (bool thrown : {false, true}) {
        SCOPED_TRACE(thrown);
        setmode(5);
        lay(CELL_STRAIGHT_H, 4, 5);
        lay(CELL_SWITCH_H_WS, 5, 5);
        lay(CELL_STRAIGHT_H, 6, 5);
        lay(CELL_STRAIGHT_V, 5, 6);
        lay(CELL_STRAIGHT_V, 5, 7);
        if (thrown) draw_pattern(points_patterns[CELL_SWITCH_H_WS - 8], 1, 44, 43, XOR_MODE, 0);
        put_car(0, 36, 43, 3);
        for (int i = 0; i < 16; ++i) ASSERT_EQ(step(1), 0) << "step " << i;
        if (thrown) {
            EXPECT_EQ(h0(), -2);
            EXPECT_EQ(x0(), 44);
        } else {
            EXPECT_EQ(h0(), 3);
            EXPECT_EQ(x0(), 52);
            EXPECT_EQ(y0(), 43);
        }
    }
}

TEST_F(SimEngine, TrailingCarsFollowTheLead) {
    for (int i = 0; i < 6; ++i) lay(CELL_STRAIGHT_H, 10 + i, 10);
    put_car(0, 100, 83, 3);
    put_car(1, 97, 83, 3);
    put_car(2, 94, 83, 3);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(step(3), 0);
    EXPECT_EQ(run.trains[0].car_pos[0][0], 110);
    EXPECT_EQ(run.trains[0].car_pos[1][0], 107);
    EXPECT_EQ(run.trains[0].car_pos[2][0], 104);
}

// ---------------------------------------------------------------- reversing and crashing

TEST_F(SimEngine, ReversingBlockTurnsTheTrainWithoutRedrawing) {
    for (int i = 0; i < 3; ++i) lay(CELL_STRAIGHT_H, 10 + i, 10);
    lay(CELL_REVERSE, 13, 10);
    // Lead car one pixel short of the block's outline at x 105.
    const int xs[4] = {103, 100, 97, 94};
    for (int c = 0; c < 4; ++c) put_car(c, xs[c], 83, 3);
    ASSERT_EQ(step(4), 0);
    ASSERT_EQ(x0(), 104);
    // Each car keeps its slot's heading, turned round (the trailing cars do
    // not move in this step, so their headings may be anything).
    const int8_t heads[4] = {3, 4, -5, 2};
    for (int c = 0; c < 4; ++c) run.trains[0].car_dir[c] = heads[c];
    const picture before = snapshot();
    EXPECT_EQ(step(4), 0);   // car 0 meets the outline: the train turns round
    const int expected[4] = {95, 98, 101, 104};   // car 0 <-> 3, car 1 <-> 2
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(run.trains[0].car_pos[c][0], expected[c]) << "car " << c;
        EXPECT_EQ(run.trains[0].car_dir[c], -heads[c]) << "car " << c;
    }
    for (int c = 1; c < 4; ++c) run.trains[0].car_dir[c] = -3;
    EXPECT_EQ(run.trains[0].crashed, 0);
    EXPECT_EQ(differing_pixels(snapshot(), before), 0);
    EXPECT_EQ(step(4), 0);   // and runs west from its next step
    EXPECT_EQ(x0(), 94);
}

TEST_F(SimEngine, ObstacleCrashesThenTheWreckIsRemoved) {
    for (int i = 0; i < 3; ++i) lay(CELL_STRAIGHT_H, 10 + i, 10);
    point(105, 83, 2, 0);   // paint in the channel
    const picture layout = snapshot();
    put_car(0, 103, 83, 3);
    put_car(1, 100, 83, 3);
    // Placement walks only report the block.
    ASSERT_EQ(step(2), 0);
    EXPECT_NE(step(2, 0), 0);
    EXPECT_EQ(run.trains[0].crash_pos[0], 0);
    EXPECT_EQ(run.trains[0].car_pos[1][0], 101);   // car 1 did not move
    // A run crashes: the mark goes on at the contact point, car 0's reference pixel.
    const picture before_crash = snapshot();
    EXPECT_NE(step(2), 0);
    EXPECT_EQ(run.trains[0].crash_pos[0], 104);
    EXPECT_EQ(run.trains[0].crash_pos[1], 83);
    EXPECT_GT(differing_pixels(snapshot(), before_crash), 0);
    EXPECT_EQ(run.trains[0].car_pos[1][0], 101);
    // Its next turn removes cars and mark: the layout is as before the train.
    run.trains[0].crashed = -1;
    EXPECT_EQ(step(2), 0);
    EXPECT_EQ(differing_pixels(snapshot(), layout), 0);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(run.trains[0].car_pos[c][0], CAR_GONE);
        EXPECT_EQ(run.trains[0].car_pos[c][1], CAR_GONE);
    }
}

TEST_F(SimEngine, CrashSoundsAndLeavesTheMark) {
    start_machine("", {}, {"--sound-log", "sound.log"});
    load_settings();
    setmode(5);
    show_crash(50, 60);
    EXPECT_NE(read_scratch_file("sound.log").find(" tone 57344 80\n"), std::string::npos);
    picture p = snapshot();
    EXPECT_EQ(std::count(p.begin(), p.end(), 3), 16);   // the set bits of the mark
    EXPECT_EQ(read_point(46, 57), 3);                     // its top-left bit
}

// ---------------------------------------------------------------- the screen edges

TEST_F(SimEngine, ScreenEdgesBlockOnOpenGround) {
    struct {
        int x, y, heading, expected;
    } cases[] = {
        {312, 50, 3, 1},   {311, 50, 3, 0},    {0, 50, -3, 1},    {1, 50, -3, 0},
        {50, 0, 2, 1},     {50, 199, -2, 1},   {50, 198, -2, 0},
        {312, 0, 4, 2},    {312, 50, 4, 1},    {50, 0, 4, 1},
        {0, 199, -4, 2},   {0, 0, 5, 2},       {312, 199, -5, 2}, {100, 100, -5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " heading " << c.heading);
        setmode(5);
        put_car(0, c.x, c.y, c.heading);
        EXPECT_EQ(step(1, 0), c.expected);
        EXPECT_EQ(x0() != c.x || y0() != c.y, c.expected == 0);
    }
}

TEST_F(SimEngine, TurnAtACornerIsOneCondition) {
    // East along the top row with a rail below ahead: the turn north-east is
    // blocked by the top (and at x 312 the right) edge, as one condition.
    for (int x : {100, 312}) {
        setmode(5);
        point(x + 1, 1, 1, 0);
        put_car(0, x, 0, 3);
        EXPECT_EQ(step(1, 0), 1) << x;
    }
}

TEST_F(SimEngine, EdgeCrashUnlessTheContactCellReverses) {
    struct {
        int x, y, heading, rev_col, rev_row;
        bool reverses;
    } cases[] = {
        {312, 100, 3, 39, 12, true},    // contact (312, 100): cell (39, 12)
        {312, 100, 3, 38, 12, false},
        {0, 100, -3, 0, 12, true},      // contact (-1, 101) lies in column 0
        {100, 199, -2, 12, 24, false},  // contact (99, 200) is below the grid
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        setmode(5);
        std::memset(layout.track_grid, 0, sizeof layout.track_grid);
        for (train_record& train : run.trains) train.crash_pos[0] = train.crash_pos[1] = 0;
        grid_cell(c.rev_col, c.rev_row) = CELL_REVERSE;
        put_car(0, c.x, c.y, c.heading);
        int r = step(1);
        if (c.reverses) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(h0(), -c.heading);
            EXPECT_EQ(run.trains[0].crash_pos[0], 0);
        } else {
            EXPECT_NE(r, 0);
            bool far = c.heading == -2 || c.heading == -3;
            EXPECT_EQ(run.trains[0].crash_pos[0], far ? c.x - 1 : c.x);
            EXPECT_EQ(run.trains[0].crash_pos[1], far ? c.y + 1 : c.y);
        }
    }
}

// ---------------------------------------------------------------- placement

TEST_F(SimEngine, PlacementOffsetsByCellCode) {
    struct {
        int code, dx, dy;
    } cases[] = {
        {CELL_STRAIGHT_H, 0, 0}, {CELL_STRAIGHT_V, 0, 0}, {CELL_CROSSING, 0, 0}, {CELL_SWITCH_V_NE, 0, 0},
        {CELL_CURVE_WS, -2, 2},  {CELL_CURVE_ES, 2, 2},   {CELL_CURVE_NW, -2, -2}, {CELL_CURVE_NE, 2, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setmode(5);
        lay(c.code, 10, 10);
        cursor_x = 84;
        cursor_y = 83;
        run.trains[0].car_dir[0] = 3;
        ASSERT_EQ(place_train(10, 10, 1, run.trains[0]), 0);
        draw_cursor();   // place_train put the cursor back; remove it again
        EXPECT_EQ(x0(), 84 + c.dx);
        EXPECT_EQ(y0(), 83 + c.dy);
        // The car stands in the channel: its four pixels show colour 2, not 3.
        for (auto [px, py] : {std::pair{x0(), y0()}, {x0() - 1, y0()}, {x0(), y0() + 1}, {x0() - 1, y0() + 1}})
            EXPECT_EQ(read_point(px, py), 2);
    }
}

TEST_F(SimEngine, PlacementRefusesCellsWithoutTrack) {
    for (int code : {CELL_EMPTY, CELL_REVERSE, CELL_STATION, CELL_STATION_BUSY}) {
        setmode(5);
        grid_cell(10, 10) = static_cast<uint8_t>(code);
        cursor_x = 84;
        cursor_y = 83;
        draw_cursor();
        const picture before = snapshot();
        draw_cursor();   // the caller removed it; place_train draws it again
        run.trains[0].car_dir[0] = 3;
        EXPECT_EQ(place_train(10, 10, 2, run.trains[0]), -1) << code;
        EXPECT_EQ(differing_pixels(snapshot(), before), 0) << code;
    }
}

TEST_F(SimEngine, ThreeCarsStandBehindTheLead) {
    for (int i = 0; i < 4; ++i) lay(CELL_STRAIGHT_H, 10 + i, 10);
    cursor_x = 100;
    cursor_y = 83;
    run.trains[0].car_dir[0] = 3;
    ASSERT_EQ(place_train(12, 10, 3, run.trains[0]), 0);
    draw_cursor();
    const int xs[3] = {100, 97, 94};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(run.trains[0].car_pos[c][0], xs[c]);
        EXPECT_EQ(run.trains[0].car_pos[c][1], 83);
        EXPECT_EQ(run.trains[0].car_dir[c], 3);
        EXPECT_EQ(read_point(xs[c], 83), 2);
    }
    EXPECT_EQ(run.trains[0].car_pos[3][0], NO_CAR);
}

TEST_F(SimEngine, TrailingCarsFollowACurveBackwards) {
    // Lead car just past a west-south curve, heading south: the cars behind
    // stand back round the bend, each heading the way it will run.
    lay(CELL_STRAIGHT_H, 4, 5);
    lay(CELL_CURVE_WS, 5, 5);
    lay(CELL_STRAIGHT_V, 5, 6);
    cursor_x = 44;
    cursor_y = 51;
    run.trains[0].car_dir[0] = -2;
    ASSERT_EQ(place_train(5, 6, 3, run.trains[0]), 0);
    draw_cursor();
    EXPECT_EQ(run.trains[0].car_pos[1][0], 44);   // 3 pixels up the straight
    EXPECT_EQ(run.trains[0].car_pos[1][1], 48);
    EXPECT_EQ(run.trains[0].car_dir[1], -2);
    EXPECT_EQ(run.trains[0].car_pos[2][0], 42);   // 6 pixels back, on the bend
    EXPECT_EQ(run.trains[0].car_pos[2][1], 45);
    EXPECT_EQ(run.trains[0].car_dir[2], -5);
    // Run on: the last car comes round to where the lead stood.
    for (int i = 0; i < 40 && !(run.trains[0].car_pos[2][0] == 44 && run.trains[0].car_pos[2][1] == 51); ++i) ASSERT_EQ(step(3), 0);
    EXPECT_EQ(run.trains[0].car_pos[2][0], 44);
    EXPECT_EQ(run.trains[0].car_pos[2][1], 51);
}

TEST_F(SimEngine, BlockedWalkLeavesNoCarBehind) {
    for (int i = 0; i < 4; ++i) lay(CELL_STRAIGHT_H, 10 + i, 10);
    point(94, 83, 3, 0);   // 6 pixels behind the lead: only the last car's walk meets it
    cursor_x = 100;
    cursor_y = 83;
    const picture before = snapshot();
    run.trains[0].car_dir[0] = 3;
    EXPECT_EQ(place_train(12, 10, 3, run.trains[0]), -1);
    draw_cursor();
    EXPECT_EQ(differing_pixels(snapshot(), before), 0);
    // Two cars fit (the caller writes the chosen heading before every try).
    run.trains[0].car_dir[0] = 3;
    EXPECT_EQ(place_train(12, 10, 2, run.trains[0]), 0);
    EXPECT_EQ(run.trains[0].car_pos[1][0], 97);
}

// ---------------------------------------------------------------- direction keys

TEST(SimDirectionKey, KeysAndTheirHeadings) {
    struct {
        const char* key;
        int heading;
    } cases[] = {
        {"1", 2}, {"Up", 2},     {"2", 4}, {"PgUp", 4}, {"3", 3},  {"Right", 3}, {"4", -4}, {"End", -4},
        {"5", -2}, {"Down", -2}, {"6", -5}, {"PgDn", -5}, {"7", -3}, {"Left", -3}, {"8", 5},  {"Home", 5},
        {"Esc", -1},
    };
    std::string script;
    for (const auto& c : cases) script += std::string("key ") + c.key + "\n";
    start_machine(script);
    for (const auto& c : cases) EXPECT_EQ(direction_key(), c.heading) << c.key;
}

TEST(SimDirectionKey, OtherKeysRingTheBellAndWait) {
    start_machine("key x\nkey Enter\nkey 9\nkey 8\n", {}, {"--sound-log", "sound.log"});
    EXPECT_EQ(direction_key(), 5);
    std::string log = read_scratch_file("sound.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

}  // namespace
