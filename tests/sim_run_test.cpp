// Whole runs on the headless machine: the tick schedule of the speed
// classes, the clock, crashes and the removal of wrecks, stopping trains,
// the restore of picture and grid at the end, and recorded runs replayed.
#include "editor_script.h"
#include "g2/g2.h"
#include "harness.h"
#include "io/io.h"
#include "layrun/config/durations.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/screen/fonts.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/track_pieces.h"
#include "layrun/shell/startup.h"
#include "layrun/sim/auto_run.h"
#include "layrun/sim/run_state.h"
#include "layrun/sim/tables.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------- scripts

// A train of the set-up: its cell, the key of its direction, cars and speed class.
struct train_spec {
    int col, row;
    const char* direction;
    int cars, cls;
};

// The keys of a whole set-up in record or manual mode, ending with the key
// that starts the run. The cursor starts at (20, 12).
std::string setup_keys(int speed, const std::vector<train_spec>& trains) {
    keyboard_walk w;
    w.key(std::to_string(speed)).key(std::to_string(trains.size()));
    for (const auto& t : trains) w.key(std::to_string(t.cars));
    for (const auto& t : trains) w.key(std::to_string(t.cls));
    for (const auto& t : trains) w.to_cell(t.col, t.row).key("Space").key(t.direction);
    return w.key("Space").script;
}

// Keys typed during a run at the fastest layout speed: a key `at` tick k
// (counted from the start key) arrives just before that tick reads its key.
// A train digit `then` follows its train key at once; the run waits for it,
// so the ticks after it come later than counted.
struct timed_keys {
    std::string script;
    int offset = 0;   // ms from the start key to the last event
    timed_keys& at(int tick, const std::string& key) {
        const int when = 5 * (tick - 1);
        if (when - offset - 20 > 0) script += "wait " + std::to_string(when - offset - 20) + "\n";
        script += "key " + key + "\n";
        offset = std::max(when, offset + 20);
        return *this;
    }
    timed_keys& then(const std::string& key) {
        script += "key " + key + "\n";
        offset += 20;
        return *this;
    }
};

// Keeps the script from running out while a replay needs no keys: a run
// that polls for a key after the last event of its script ends the machine.
const std::string run_on = "wait 2000000\n";

// ---------------------------------------------------------------- watching a run

// What a tick leaves behind, for comparing runs tick by tick.
struct tick_state {
    car_pos_table pos;
    car_dir_table dir;
    int16_t stopped[MAX_TRAINS];
    int16_t crash[MAX_TRAINS];
    uint8_t cls[MAX_TRAINS];
    uint8_t slots[MAX_TRAINS];
    int trains;
    int watched_pixel;   // read_point at (watch_x, watch_y)
    int watched_cell;    // grid_cell(watch_col, watch_row)
    bool count_shown;    // the status column shows the number of trains
    bool still_recording;
    bool operator==(const tick_state& o) const {
        return std::memcmp(pos, o.pos, sizeof pos) == 0 && std::memcmp(dir, o.dir, sizeof dir) == 0 &&
               std::memcmp(stopped, o.stopped, sizeof stopped) == 0 && std::memcmp(cls, o.cls, sizeof cls) == 0 &&
               trains == o.trains && watched_pixel == o.watched_pixel && watched_cell == o.watched_cell;
    }
};

std::vector<tick_state> ticks;
int watch_x = 0, watch_y = 0, watch_col = 0, watch_row = 0;

// The status column cell at hot spot y shows character ch.
bool column_cell_shows(int y, char ch) {
    const uint8_t* glyph = big_font + (ch - 32) * 8;
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
            if (read_point(312 + k, y - 3 + r) != ((glyph[r] & (0x80 >> k)) ? 1 : 0)) return false;
    return true;
}

void keep_tick() {
    tick_state s;
    std::memset(&s, 0, sizeof s);
    for (int t = 0; t < MAX_TRAINS; ++t) {
        const train_record& train = run.trains[t];
        for (int c = 0; c < MAX_CARS; ++c) {
            s.pos[c][t][0] = train.car_pos[c][0];
            s.pos[c][t][1] = train.car_pos[c][1];
            s.dir[c][t] = train.car_dir[c];
        }
        s.stopped[t] = train.halted;
        s.crash[t] = train.crashed;
        s.cls[t] = train.speed_class;
    }
    std::memcpy(s.slots, run.slot_train, sizeof s.slots);
    s.trains = run.trains_running;
    s.watched_pixel = read_point(watch_x, watch_y);
    s.watched_cell = grid_cell(watch_col, watch_row);
    s.count_shown = column_cell_shows(83, static_cast<char>('0' + run.trains_running));
    s.still_recording = run.recording;
    ticks.push_back(s);
}

// Straight track along rows 4, 8, 12 and 16 from column 2 to 30.
constexpr int TRACK_ROWS[4] = {4, 8, 12, 16};

struct SimRun : ::testing::Test {
    std::unique_ptr<auto_sequence> seq = std::make_unique<auto_sequence>();

    void SetUp() override {
        ticks.clear();
        tick_hook = keep_tick;
        watch_x = watch_y = watch_col = watch_row = 0;
    }
    void TearDown() override {
        tick_hook = nullptr;
        release_plane_buffers();
    }

    // A fresh machine with `script` in display `mode`, showing the tracks.
    static void start(const std::string& script, int mode = 5, int pointing = 0,
                      const std::vector<std::string>& args = {}) {
        release_plane_buffers();
        start_machine(script,
                      {{"layrun.ini", settings_bytes(static_cast<uint8_t>(mode), static_cast<uint8_t>(pointing), 0, 4)}},
                      args);
        load_settings();
        setmode(display_mode);
        for (int row : TRACK_ROWS)
            for (int col = 2; col <= 30; ++col) lay(CELL_STRAIGHT_H, col, row);
    }
    static void lay(int code, int col, int row) {
        draw_pattern(piece_patterns[code], 1, 8 * col + 4, 8 * row + 3, 0, 1);
        grid_cell(col, row) = static_cast<uint8_t>(code);
    }
    // Ends the drawing of the layout, as a Create tool does.
    static void save_layout() {
        save_display(layout.screen_image);
        setmode(3);
    }

    int simulate(int mode) { return run_simulation(mode, *seq); }
    // The lead car's x of train t after tick k (1-based; tick 0 is the start).
    static int lead_x(int k, int t) { return k == 0 ? 44 : ticks[k - 1].pos[0][t][0]; }
};

// ---------------------------------------------------------------- the schedule

TEST_F(SimRun, SpeedClassesMoveEveryFourthToEveryTick) {
    std::vector<train_spec> trains;
    for (int t = 0; t < 4; ++t) trains.push_back({5, TRACK_ROWS[t], "3", 1, t + 1});
    start(setup_keys(4, trains) + timed_keys().at(41, "Esc").script);
    save_layout();
    ASSERT_EQ(simulate(RUN_MANUAL), 1);
    ASSERT_EQ(ticks.size(), 41u);
    for (int t = 0; t < 4; ++t) {
        const int every = 4 - t;   // class t + 1 moves every 5 - class ticks
        for (int k = 1; k <= 40; ++k)
            EXPECT_EQ(lead_x(k, t) - lead_x(k - 1, t), k % every == 0 ? 1 : 0) << "train " << t << " tick " << k;
    }
}

TEST_F(SimRun, ClockAdvancesEvery201TicksAtRatio4) {
    static std::vector<int> units;   // the clock's units digit after each tick, -1 when neither 0 nor 1
    units.clear();
    tick_hook = [] { units.push_back(column_cell_shows(139, '0') ? 0 : column_cell_shows(139, '1') ? 1 : -1); };
    start(setup_keys(4, {{5, 4, "3", 1, 4}}) + timed_keys().at(2, "0").at(410, "Esc").script);
    save_layout();
    ASSERT_EQ(simulate(RUN_MANUAL), 1);
    ASSERT_GE(units.size(), 402u);
    EXPECT_EQ(std::count(units.begin(), units.begin() + 200, 0), 200);
    EXPECT_EQ(units[200], 1);   // after tick 201
    EXPECT_EQ(units[400], 1);
    EXPECT_EQ(units[401], -1);  // 002 after tick 402
}

TEST_F(SimRun, ClockEndsTheRunAt1000) {
    tick_hook = nullptr;
    start(setup_keys(4, {{5, 4, "3", 1, 4}}) + timed_keys().at(2, "0").at(300000, "Esc").script);
    save_layout();
    ASSERT_EQ(simulate(RUN_MANUAL), 1);
    EXPECT_EQ(run.ticks_run, 1000L * 201);
    EXPECT_EQ(getmode(), 3);
}

// ---------------------------------------------------------------- crashes and stops

TEST_F(SimRun, CrashedTrainLeavesAndTheOthersMoveDown) {
    // Train 2 runs off its track into the right edge of the drawing area; the
    // crash mark's top-left pixel lands at (308, 64) on open ground.
    watch_x = 308;
    watch_y = 64;
    timed_keys later;
    later.at(200, "3").at(210, "2").at(220, "/").then("3").at(260, "Esc");
    start(setup_keys(4, {{5, 4, "3", 1, 1}, {28, 8, "3", 2, 3}, {5, 12, "3", 1, 2}}) + later.script,
          5, 0, {"--sound-log", "sound.log"});
    save_layout();
    ASSERT_EQ(simulate(RUN_MANUAL), 1);
    auto crash = std::find_if(ticks.begin(), ticks.end(), [](const tick_state& s) { return s.crash[1] != 0; });
    ASSERT_NE(crash, ticks.end());
    const size_t k = static_cast<size_t>(crash - ticks.begin());
    ASSERT_LT(k + 2, ticks.size());
    EXPECT_NE(read_scratch_file("sound.log").find(" tone 57344 "), std::string::npos);
    // The crash tick and the one after: the mark shows, all three trains
    // are still there, and the crashed one no longer answers its digit.
    for (size_t i : {k, k + 1}) {
        EXPECT_EQ(ticks[i].watched_pixel, 3) << i;
        EXPECT_EQ(ticks[i].trains, 3) << i;
        EXPECT_EQ(ticks[i].slots[1], NO_TRAIN) << i;
        EXPECT_EQ(ticks[i].slots[2], 2) << i;
    }
    // Its next turn: wreck and mark gone, the third train is now index 1
    // and digit 3 still names it, the count shows 2.
    const tick_state& after = ticks[k + 2];
    EXPECT_EQ(after.watched_pixel, 0);
    EXPECT_EQ(after.trains, 2);
    EXPECT_TRUE(after.count_shown);
    EXPECT_EQ(after.pos[0][1][1], 99);   // row 12's channel
    EXPECT_EQ(after.slots[0], 0);
    EXPECT_EQ(after.slots[1], NO_TRAIN);
    EXPECT_EQ(after.slots[2], 1);
    EXPECT_EQ(after.slots[3], NO_TRAIN);
    // Then "3" stops that train, "2" does nothing, "/" "3" does nothing (2 is not below 2 trains).
    const tick_state& last = ticks.back();
    EXPECT_EQ(last.stopped[0], 0);
    EXPECT_EQ(last.stopped[1], -1);
    EXPECT_EQ(last.dir[0][1], 3);
    EXPECT_EQ(last.dir[0][0], 3);
}

TEST_F(SimRun, HaltedWreckStaysInThePicture) {
    // A class-1 train reaches the right edge at tick 336 and crashes at tick
    // 340; "0" stops every train before its next turn (tick 344), when it
    // leaves the run with its wreck still drawn. The end of the run puts the
    // picture back.
    watch_x = 308;
    watch_y = 32;
    start(setup_keys(4, {{28, 4, "3", 1, 1}}) + timed_keys().at(351, "0").script + run_on);
    save_layout();
    const std::vector<uint8_t> picture(layout.screen_image, layout.screen_image + SCREEN_IMAGE_BYTES);
    ASSERT_EQ(simulate(RUN_MANUAL), 1);
    ASSERT_EQ(ticks.size(), 344u);
    EXPECT_NE(ticks[339].crash[0], 0);
    EXPECT_EQ(ticks[339].watched_pixel, 3);
    EXPECT_EQ(ticks[343].trains, 0);
    EXPECT_EQ(ticks[343].watched_pixel, 3);
    EXPECT_EQ(ticks[343].pos[0][0][0], NO_CAR);   // its slot was cleared, its cars not removed
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), layout.screen_image));
}

TEST_F(SimRun, StopKeysHoldTrains) {
    start(setup_keys(4, {{5, 4, "3", 1, 4}, {5, 8, "3", 1, 4}}) +
          timed_keys().at(10, "1").at(20, "0").at(30, "Esc").script);
    save_layout();
    ASSERT_EQ(simulate(RUN_MANUAL), 1);
    ASSERT_EQ(ticks.size(), 30u);
    // Train 1 runs ticks 1..9 and from 20 on; train 2 runs until tick 19.
    EXPECT_EQ(lead_x(9, 0), 53);
    EXPECT_EQ(lead_x(19, 0), 53);
    EXPECT_EQ(lead_x(30, 0), 64);
    EXPECT_EQ(lead_x(19, 1), 63);
    EXPECT_EQ(lead_x(30, 1), 63);
}

TEST_F(SimRun, TicksFollowTheClockAndAHoldDoesNotRush) {
    static std::vector<int64_t> times;
    tick_hook = [] { times.push_back(program_time_ms()); };
    // Every layout speed: a steady period of 5 ms plus 42 ms per step below Fastest.
    for (int speed = 1; speed <= 4; ++speed) {
        SCOPED_TRACE(speed);
        times.clear();
        start(setup_keys(speed, {{5, 4, "3", 1, 1}}) + "wait 3000\nkey Esc\n");
        save_layout();
        ASSERT_EQ(simulate(RUN_MANUAL), 1);
        ASSERT_GT(times.size(), 10u);
        const int period = 5 + (4 - speed) * 42;
        for (size_t i = 1; i + 1 < times.size(); ++i) ASSERT_EQ(times[i] - times[i - 1], period) << i;
    }
    // A switch click holds the run for 100 ms; the ticks after it keep their period.
    times.clear();
    start(setup_keys(4, {{5, 4, "3", 1, 1}}) + "wait 100\nkey a\nwait 200\nkey Esc\n");
    lay(CELL_SWITCH_H_WS, 12, 4);
    layout.switch_pos[0][0] = 12;
    layout.switch_pos[0][1] = 4;
    save_layout();
    ASSERT_EQ(simulate(RUN_MANUAL), 1);
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    ASSERT_GT(gaps.size(), 20u);
    EXPECT_GE(*std::max_element(gaps.begin(), gaps.end()), 100);
    EXPECT_EQ(*std::min_element(gaps.begin(), gaps.end() - 1), 5);
}

// A tick that comes a little late (the window wakes once a display frame)
// catches up: the ticks after it come back onto their schedule. One held
// longer than tick_catch_up_ms starts the schedule afresh instead.
TEST_F(SimRun, ALittleLateTickCatchesUpAHeldOneStartsAfresh) {
    static std::vector<int64_t> times;
    static int late_ms = 0;
    tick_hook = [] {
        times.push_back(program_time_ms());
        if (times.size() == 10) pause_ms(late_ms);
    };
    for (int late : {12, tick_catch_up_ms + 10}) {
        SCOPED_TRACE(late);
        late_ms = late;
        times.clear();
        start(setup_keys(4, {{5, 4, "3", 1, 1}}) + "wait 1000\nkey Esc\n");
        save_layout();
        ASSERT_EQ(simulate(RUN_MANUAL), 1);
        ASSERT_GT(times.size(), 30u);
        // The tick after the late one looks at the keyboard first, a poll of a millisecond.
        if (late < tick_catch_up_ms) {
            EXPECT_EQ(times[10] - times[9], late + 1) << "the late tick runs at once";
            EXPECT_EQ(times[20] - times[9], 11 * 5) << "and the schedule holds";
        } else {
            EXPECT_EQ(times[10] - times[9], late + 1 + 5) << "a full period after the hold";
            EXPECT_EQ(times[20] - times[10], 10 * 5);
        }
    }
}

// On a display slower than the ticks the window keeps each tick's pause to
// its next frame, so a tick may find its deadline passed by almost a frame:
// it still catches up, on a display of 30 Hz (a frame of 34 ms, more than
// tick_catch_up_ms) as on one of 144 Hz. Fastest keeps its 5 ms ticks over
// 10 s of the headless machine's time, paced as such a display paces.
TEST_F(SimRun, AFastestRunKeepsItsTicksOnASlowOrAFastDisplay) {
    static std::vector<int64_t> times;
    tick_hook = [] { times.push_back(program_time_ms()); };
    for (int hz : {30, 144}) {
        SCOPED_TRACE(hz);
        times.clear();
        setenv("LAYRUN_REFRESH_HZ", std::to_string(hz).c_str(), 1);
        // The train stopped at once, so that nothing but the ticks runs.
        start(setup_keys(4, {{5, 4, "3", 1, 1}}) + "key 0\nwait 10100\nkey Esc\n");
        unsetenv("LAYRUN_REFRESH_HZ");
        save_layout();
        ASSERT_EQ(simulate(RUN_MANUAL), 1);
        ASSERT_FALSE(times.empty());
        const int64_t from = times.front();
        const auto in_10_s = std::count_if(times.begin(), times.end(), [from](int64_t t) { return t < from + 10000; });
        EXPECT_NEAR(static_cast<double>(in_10_s), 2000.0, 40.0) << "ticks of 5 ms within 2%";
        // The ticks ran together at the display's frames, one after the
        // other (each first polls the keyboard for a millisecond).
        int wakes = 0;
        for (size_t i = 1; i < times.size(); ++i) wakes += times[i] - times[i - 1] > 1;
        EXPECT_LE(wakes, 10.1 * hz * 1.05) << "one wake a frame";
    }
}

// ---------------------------------------------------------------- the end of a run

struct SimRunRestore : SimRun, ::testing::WithParamInterface<int> {};

TEST_P(SimRunRestore, PictureAndGridComeBack) {
    // A station cell with freight above train 1, a switch "a" on its way,
    // and train 2 running into the right edge.
    watch_col = 5;
    watch_row = 3;
    timed_keys keys;
    keys.at(5, "+").then("1").at(20, "a").at(150, "Esc");
    start(setup_keys(4, {{5, 4, "3", 1, 1}, {28, 8, "3", 1, 4}}) + keys.script, GetParam());
    lay(CELL_SWITCH_H_WS, 9, 4);
    layout.switch_pos[0][0] = 9;
    layout.switch_pos[0][1] = 4;
    grid_cell(5, 3) = CELL_STATION;
    draw_pattern(crates_pattern, 3, 44, 27, 0, -1);
    save_layout();
    std::vector<uint8_t> picture(layout.screen_image, layout.screen_image + SCREEN_IMAGE_BYTES);
    std::vector<uint8_t> grid(layout.track_grid, layout.track_grid + GRID_CELLS);
    std::vector<std::vector<uint8_t>> planes;
    if (GetParam() == 13)
        for (auto* p : plane_buffers) planes.emplace_back(p, p + PLANE_BUFFER_BYTES);

    ASSERT_EQ(simulate(RUN_MANUAL), 1);
    // The run changed the station and lost a train ...
    EXPECT_EQ(ticks[10].watched_cell, CELL_STATION_BUSY);
    EXPECT_EQ(ticks.back().trains, 1);
    // ... and put everything back.
    EXPECT_EQ(getmode(), 3);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), layout.screen_image));
    EXPECT_TRUE(std::equal(grid.begin(), grid.end(), layout.track_grid));
    for (size_t p = 0; p < planes.size(); ++p)
        EXPECT_TRUE(std::equal(planes[p].begin(), planes[p].end(), plane_buffers[p])) << "plane " << p;
    // The next tool shows the layout as it was.
    setmode(display_mode);
    restore_display(layout.screen_image);
    EXPECT_EQ(read_point(41, 25), 3);   // the freight is back
    EXPECT_EQ(read_point(44, 35), 0);   // no car
}

INSTANTIATE_TEST_SUITE_P(BothModes, SimRunRestore, ::testing::Values(5, 13),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 5 ? "CGA" : "EGA"; });

TEST_F(SimRun, EgaPlaneBuffersAreRebuiltFromThePicture) {
    // Plane buffers that have drifted from the picture (the trains read the
    // picture, not the planes) are rebuilt from it when the run ends.
    start(setup_keys(4, {{5, 4, "3", 1, 4}}) + timed_keys().at(20, "Esc").script, 13);
    save_layout();
    std::vector<std::vector<uint8_t>> planes;
    for (auto* p : plane_buffers) planes.emplace_back(p, p + PLANE_BUFFER_BYTES);
    std::memset(plane_buffers[2], 0xFF, 4000);
    ASSERT_EQ(simulate(RUN_MANUAL), 1);
    for (size_t p = 0; p < planes.size(); ++p)
        EXPECT_TRUE(std::equal(planes[p].begin(), planes[p].end(), plane_buffers[p])) << "plane " << p;
}

TEST_F(SimRun, CancelledSetUp) {
    struct {
        const char* keys;
        bool restored_picture;
    } cases[] = {
        {"key Esc\n", false},                               // layout speed
        {"key 2\nkey 2\nkey 1\nkey Esc\n", false},          // second train's cars
        {"key 2\nkey 2\nkey 1\nkey 1\nkey 3\nkey 3\nkey Space\nkey 3\nkey Esc\n", true},   // Esc at train 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        start(c.keys, 13);
        save_layout();
        std::vector<uint8_t> picture(layout.screen_image, layout.screen_image + SCREEN_IMAGE_BYTES);
        EXPECT_EQ(simulate(RUN_MANUAL), 0);
        EXPECT_EQ(getmode(), 3);
        EXPECT_TRUE(std::equal(picture.begin(), picture.end(), layout.screen_image));
    }
}

// ---------------------------------------------------------------- record and replay


// A recorded run with a switch throw, stops, a speed change and a reversal.
std::string recorded_keys() {
    timed_keys k;
    k.at(10, "a").at(20, "2").at(30, "Right").then("3").at(40, "2").at(50, "/").then("1");
    k.at(60, "/").then("x").at(70, "z").at(130, "Esc");
    return setup_keys(4, {{5, 4, "3", 2, 4}, {5, 8, "3", 1, 2}, {8, 12, "7", 3, 3}}) + k.script;
}

struct SimReplay : SimRun {
    // The switch "a" on train 1's way, with a branch to the south.
    static void add_switch() {
        lay(CELL_SWITCH_H_WS, 8, 4);
        for (int row = 5; row <= 7; ++row) lay(CELL_STRAIGHT_V, 8, row);
        layout.switch_pos[0][0] = 8;
        layout.switch_pos[0][1] = 4;
    }
};

TEST_F(SimReplay, ReplayRepeatsTheRecordedRunTickByTick) {
    start(recorded_keys());
    add_switch();
    save_layout();
    ASSERT_EQ(simulate(RUN_RECORD), 1);
    const std::vector<tick_state> recorded = ticks;
    EXPECT_EQ(seq->train_count, 3);
    EXPECT_EQ(seq->car_counts[2], 3);
    EXPECT_EQ(seq->speed_classes[1], 2);
    EXPECT_EQ(seq->start_pos[8], 41);   // car 1 of train 0: 3 pixels behind x 44
    // The event list: "a" first, each train key with its digit; "/" "x"
    // takes three words and does nothing else.
    EXPECT_EQ(seq->events[1], 'a');
    EXPECT_EQ(seq->events[5], KEY_RIGHT);
    EXPECT_EQ(seq->events[6], '3');
    int words = 0;
    std::vector<int> keys;
    while (seq->events[words] != 0) {
        keys.push_back(seq->events[words + 1]);
        words += is_train_key(seq->events[words + 1]) ? 3 : 2;
    }
    EXPECT_EQ(keys, (std::vector<int>{'a', '2', KEY_RIGHT, '2', '/', '/', 'z', KEY_ESC}));
    EXPECT_EQ(seq->events[13], '/');
    EXPECT_EQ(seq->events[14], 'x');
    // Train 1 took the thrown switch's branch south, and came back from it
    // reversed; train 3 ran faster.
    auto heading_seen = [&](int h) {
        return std::any_of(recorded.begin(), recorded.end(), [h](const tick_state& s) { return s.trains == 3 && s.dir[0][0] == h; });
    };
    EXPECT_TRUE(heading_seen(-2));
    EXPECT_TRUE(heading_seen(5));
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [](const tick_state& s) { return s.trains == 3 && s.cls[2] == 4; }));

    for (int speed : {4, 1}) {
        SCOPED_TRACE(speed);
        ticks.clear();
        start("key " + std::to_string(speed) + "\nkey Space\n" + run_on);
        add_switch();
        save_layout();
        ASSERT_EQ(simulate(RUN_REPLAY_ONCE), 1);
        ASSERT_EQ(ticks.size(), recorded.size());
        for (size_t i = 0; i < ticks.size(); ++i) ASSERT_TRUE(ticks[i] == recorded[i]) << "tick " << i + 1;
    }
}

TEST_F(SimReplay, SavedSequenceReplaysTickByTickAfterARestart) {
    start(recorded_keys());
    add_switch();
    save_layout();
    ASSERT_EQ(simulate(RUN_RECORD), 1);
    const std::vector<tick_state> recorded = ticks;
    ASSERT_EQ(write_sequence("b:\\DEMO.ATO", *seq), -1);
    const std::string file = read_scratch_file("DEMO.ATO");
    ASSERT_EQ(file.size(), 18089u);

    // A new machine with only the file: the sequence comes from it alone.
    ticks.clear();
    std::memset(seq.get(), 0, sizeof *seq);
    release_plane_buffers();
    start_machine("key 4\nkey Space\n" + run_on, {{"layrun.ini", settings_bytes(5, 0, 0, 4)}, {"DEMO.ATO", file}});
    load_settings();
    setmode(display_mode);
    for (int row : TRACK_ROWS)
        for (int col = 2; col <= 30; ++col) lay(CELL_STRAIGHT_H, col, row);
    add_switch();
    save_layout();
    ASSERT_EQ(read_sequence("b:\\demo.ato", *seq), -1);
    ASSERT_EQ(simulate(RUN_REPLAY_ONCE), 1);
    ASSERT_EQ(ticks.size(), recorded.size());
    for (size_t i = 0; i < ticks.size(); ++i) ASSERT_TRUE(ticks[i] == recorded[i]) << "tick " << i + 1;
}

// The third words of the train keys in an event list, in order.
std::vector<int> train_digit_words(const uint16_t* events) {
    std::vector<int> words;
    for (int i = 0; events[i] != 0; i += is_train_key(events[i + 1]) ? 3 : 2)
        if (is_train_key(events[i + 1])) words.push_back(events[i + 2]);
    return words;
}

TEST_F(SimReplay, ExtendedKeysAfterTrainKeysActAlikeRecordedAndReplayed) {
    // Alt+1 (305) after "/", 307 (low byte "3") after Right and 303 (low
    // byte "/") after "/" name no train; "/" "/" reverses all three, and "/"
    // "1" turns train 1 back.
    timed_keys k;
    k.at(10, "/").then("#305").at(15, "Right").then("#307").at(20, "/").then("/");
    k.at(30, "/").then("#303").at(35, "/").then("1").at(50, "Esc");
    start(setup_keys(4, {{5, 4, "3", 2, 4}, {5, 8, "3", 1, 4}, {5, 12, "3", 1, 3}}) + k.script);
    save_layout();
    ASSERT_EQ(simulate(RUN_RECORD), 1);
    const std::vector<tick_state> recorded = ticks;
    EXPECT_EQ(train_digit_words(seq->events), (std::vector<int>{305, 307, '/', 303, '1'}));
    // The first reversal in the run turns all three trains at once.
    auto turned = std::find_if(recorded.begin(), recorded.end(), [](const tick_state& s) {
        return s.dir[0][0] != 3 || s.dir[0][1] != 3 || s.dir[0][2] != 3;
    });
    ASSERT_NE(turned, recorded.end());
    for (int t = 0; t < 3; ++t) EXPECT_EQ(turned->dir[0][t], -3) << "train " << t;
    EXPECT_TRUE(std::all_of(recorded.begin(), recorded.end(), [](const tick_state& s) { return s.cls[2] == 3; }));
    const tick_state& last = recorded.back();
    EXPECT_EQ(last.trains, 3);
    EXPECT_EQ(last.dir[0][0], 3);
    EXPECT_EQ(last.dir[0][1], -3);
    EXPECT_EQ(last.dir[0][2], -3);

    ticks.clear();
    start("key 4\nkey Space\n" + run_on);
    save_layout();
    ASSERT_EQ(simulate(RUN_REPLAY_ONCE), 1);
    ASSERT_EQ(ticks.size(), recorded.size());
    for (size_t i = 0; i < ticks.size(); ++i) ASSERT_TRUE(ticks[i] == recorded[i]) << "tick " << i + 1;
}

TEST_F(SimReplay, ReplayedDigitIsTheWholeStoredWord) {
    // A recording with "/" "x" at tick 10, its third word then replaced: a
    // word of 256 and above names no train whatever its low byte.
    start(setup_keys(4, {{5, 4, "3", 1, 4}, {5, 8, "3", 1, 4}}) + timed_keys().at(10, "/").then("x").at(30, "Esc").script);
    save_layout();
    ASSERT_EQ(simulate(RUN_RECORD), 1);
    ASSERT_EQ(seq->events[1], '/');
    ASSERT_EQ(seq->events[2], 'x');
    const size_t length = ticks.size();
    struct {
        uint16_t word;
        bool reversed[2];
    } cases[] = {
        {0x0031, {true, false}}, {0x0131, {false, false}}, {0xFF31, {false, false}},
        {0x002F, {true, true}},  {0x012F, {false, false}}, {0x0032, {false, true}},
        {0x0132, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        seq->events[2] = c.word;
        ticks.clear();
        start("key 4\nkey Space\n" + run_on);
        save_layout();
        ASSERT_EQ(simulate(RUN_REPLAY_ONCE), 1);
        ASSERT_EQ(ticks.size(), length);
        for (int t = 0; t < 2; ++t) {
            EXPECT_EQ(ticks.back().dir[0][t], c.reversed[t] ? -3 : 3) << "train " << t;
            EXPECT_EQ(ticks.back().pos[0][t][0] < 44, c.reversed[t]) << "train " << t;   // west of its start
        }
    }
}

TEST_F(SimReplay, ForeverRestartsUntilTheOperatorStops) {
    start(setup_keys(4, {{5, 4, "3", 1, 4}, {5, 8, "3", 1, 3}}) + timed_keys().at(8, "1").at(30, "Esc").script);
    save_layout();
    ASSERT_EQ(simulate(RUN_RECORD), 1);
    const std::vector<tick_state> pass = ticks;
    ASSERT_EQ(pass.size(), 30u);
    struct {
        int pointing;
        const char* stop;
    } cases[] = {{0, "key Esc\n"}, {1, "mouse click left\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        ticks.clear();
        start(std::string("key 4\nkey Space\nwait 400\n") + c.stop, 13, c.pointing);
        save_layout();
        ASSERT_EQ(simulate(RUN_REPLAY_FOREVER), 1);
        // Passes of 30 ticks from the recorded start, then the typed stop.
        ASSERT_GT(ticks.size(), 60u);
        ASSERT_LT(ticks.size(), 120u);
        for (size_t i = 0; i < ticks.size(); ++i) ASSERT_TRUE(ticks[i] == pass[i % 30]) << "tick " << i + 1;
        EXPECT_EQ(getmode(), 3);
    }
}

TEST_F(SimReplay, QuietSpellsLongerThanAWordAreBridged) {
    // Stopped at once, then 70000 ticks later started again.
    start(setup_keys(4, {{5, 4, "3", 1, 4}}) + timed_keys().at(5, "0").at(70005, "0").at(70010, "Esc").script);
    save_layout();
    ASSERT_EQ(simulate(RUN_RECORD), 1);
    const std::vector<tick_state> recorded = ticks;
    EXPECT_EQ(seq->events[0], 5);
    EXPECT_EQ(seq->events[2], 65535);   // a filler event of key 0
    EXPECT_EQ(seq->events[3], 0);
    EXPECT_EQ(seq->events[4], 70000 - 65535);
    EXPECT_EQ(seq->events[5], '0');
    ticks.clear();
    start("key 4\nkey Space\n" + run_on);
    save_layout();
    ASSERT_EQ(simulate(RUN_REPLAY_ONCE), 1);
    ASSERT_EQ(ticks.size(), recorded.size());
    EXPECT_TRUE(ticks == recorded);
}

TEST_F(SimReplay, FullEventListStopsTheRecording) {
    // 4499 two-word events fill 8998 of the 9000 words; the train key after
    // them needs three and is not recorded, nor is anything after it, but it
    // still acts in the recorded run.
    struct guarded {
        auto_sequence s;
        uint16_t guard[16];
    };
    auto g = std::make_unique<guarded>();
    std::fill(std::begin(g->guard), std::end(g->guard), 0xA5A5);
    // The train shuttles between two reversing blocks while "0" stops and
    // starts it.
    start(setup_keys(4, {{5, 4, "3", 1, 1}}) + "key 0 4499\nwait 100\nkey /\nkey 1\nwait 100\nkey Esc\n");
    lay(CELL_REVERSE, 2, 4);
    lay(CELL_REVERSE, 30, 4);
    save_layout();
    ASSERT_EQ(run_simulation(RUN_RECORD, g->s), 1);
    const std::vector<tick_state> recorded = ticks;
    for (int i = 0; i < 4499; ++i) ASSERT_EQ(g->s.events[2 * i + 1], '0') << i;
    EXPECT_EQ(g->s.events[8998], 0);
    EXPECT_TRUE(std::all_of(std::begin(g->guard), std::end(g->guard), [](uint16_t w) { return w == 0xA5A5; }));
    EXPECT_EQ(recorded.back().dir[0][0], -3);   // the reversal took place
    const auto stop = std::find_if(recorded.begin(), recorded.end(), [](const tick_state& s) { return !s.still_recording; });
    ASSERT_NE(stop, recorded.end());
    const size_t full = static_cast<size_t>(stop - recorded.begin());

    ticks.clear();
    start("key 4\nkey Space\nwait 100000\nkey Esc\n");
    lay(CELL_REVERSE, 2, 4);
    lay(CELL_REVERSE, 30, 4);
    save_layout();
    ASSERT_EQ(run_simulation(RUN_REPLAY_ONCE, g->s), 1);
    ASSERT_GT(ticks.size(), recorded.size());
    for (size_t i = 0; i < full; ++i) ASSERT_TRUE(ticks[i] == recorded[i]) << "tick " << i + 1;
    EXPECT_EQ(ticks.back().dir[0][0], 3);   // not replayed
}

TEST_F(SimReplay, RecordingOverALongerOneReplaysOnlyItself) {
    // A first recording with keys; the second has none: its train runs into
    // the right edge and the run ends with it. The older events behind it
    // must not fire in its replay.
    start(setup_keys(4, {{5, 4, "3", 1, 4}}) + timed_keys().at(10, "0").at(20, "0").at(40, "Esc").script);
    save_layout();
    ASSERT_EQ(simulate(RUN_RECORD), 1);
    ticks.clear();
    start(setup_keys(4, {{28, 4, "3", 1, 4}}) + run_on);
    save_layout();
    ASSERT_EQ(simulate(RUN_RECORD), 1);
    const std::vector<tick_state> recorded = ticks;
    ASSERT_EQ(recorded.back().trains, 0);
    ticks.clear();
    start("key 4\nkey Space\n" + run_on);
    save_layout();
    ASSERT_EQ(simulate(RUN_REPLAY_ONCE), 1);
    EXPECT_TRUE(ticks == recorded);
}

TEST_F(SimReplay, SequenceOutsideTheTrainSetIsNotReplayed) {
    start("key 4\nkey Space\n");
    save_layout();
    seq->train_count = 0;
    EXPECT_EQ(simulate(RUN_REPLAY_ONCE), 0);
    seq->train_count = 1;
    seq->car_counts[0] = 5;
    seq->speed_classes[0] = 1;
    start("key 4\nkey Space\n");
    save_layout();
    EXPECT_EQ(simulate(RUN_REPLAY_ONCE), 0);
    EXPECT_TRUE(ticks.empty());
}

}  // namespace
