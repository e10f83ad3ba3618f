// The operator's keys during a run, carried out one at a time on a prepared
// run state: stopping trains, speed classes, reversal, freight, switches,
// Esc, and the train digit in the record and replay modes.
#include "g2/g2.h"
#include "harness.h"
#include "io/io.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/track_pieces.h"
#include "layrun/shell/startup.h"
#include "layrun/sim/run_state.h"
#include "layrun/sim/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> picture() {
    std::vector<uint8_t> p;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) p.push_back(static_cast<uint8_t>(read_point(x, y)));
    return p;
}

int tones() {
    std::string log = read_scratch_file("sound.log");
    int n = 0;
    for (size_t at = log.find(" tone "); at != std::string::npos; at = log.find(" tone ", at + 1)) ++n;
    return n;
}

// Three trains in a manual run: train t's car c stands at
// (100 + 10 c, 20 + 30 t) heading east; the digits name trains 0, 1, 2.
struct SimKeys : ::testing::Test {
    // `script`: the keys that run_key reads after train keys.
    void begin(const std::string& script, int mode = RUN_MANUAL) {
        start_machine(script, {}, {"--sound-log", "sound.log"});
        load_settings();
        setmode(5);
        run.mode = mode;
        run.trains_running = 3;
        run.quit = false;
        run.forever = true;
        run.recording = false;
        run.train_digit = 0;
        for (int t = 0; t < MAX_TRAINS; ++t) {
            run.trains[t].car_count = static_cast<uint8_t>(t < 3 ? 4 : 0);
            run.trains[t].speed_class = 2;
            run.trains[t].halted = 0;
            run.trains[t].loaded = 0;
            run.slot_train[t] = static_cast<uint8_t>(t < 3 ? t : NO_TRAIN);
            for (int c = 0; c < MAX_CARS; ++c) {
                run.trains[t].car_pos[c][0] = static_cast<int16_t>(t < 3 ? 100 + 10 * c : NO_CAR);
                run.trains[t].car_pos[c][1] = static_cast<int16_t>(20 + 30 * t);
                run.trains[t].car_dir[c] = 3;
            }
        }
    }
    void TearDown() override { release_plane_buffers(); }

    static void keys(std::initializer_list<int> ks) {
        for (int k : ks) run_key(k, 0);
    }
};

// ---------------------------------------------------------------- stopping

TEST_F(SimKeys, StopKeysToggleTrains) {
    begin("");
    struct {
        int key;
        int16_t expected[4];
    } steps[] = {
        {'0', {-1, -1, -1, -1}},
        {'0', {0, 0, 0, 0}},
        {'2', {0, -1, 0, 0}},
        {'4', {0, -1, 0, 0}},   // slot 4 holds no train
        {'2', {0, 0, 0, 0}},
    };
    for (const auto& s : steps) {
        run_key(s.key, 0);
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(run.trains[t].halted, s.expected[t]) << static_cast<char>(s.key) << " train " << t;
    }
}

TEST_F(SimKeys, DigitsFollowTheirTrainsAfterARemoval) {
    // Train 2 of three has left: the third is now index 1, still digit 3.
    begin("key 3\n");
    run.trains_running = 2;
    run.slot_train[0] = 0;
    run.slot_train[1] = NO_TRAIN;
    run.slot_train[2] = 1;
    keys({'3'});
    EXPECT_EQ(run.trains[1].halted, -1);
    keys({'3', '2'});
    EXPECT_EQ(run.trains[0].halted, 0);
    EXPECT_EQ(run.trains[1].halted, 0);
    keys({'/'});   // digit 3: 2 is not below the 2 trains, so nothing
    EXPECT_EQ(run.trains[1].car_dir[0], 3);
    EXPECT_EQ(run.trains[1].car_pos[0][0], 100);
}

// ---------------------------------------------------------------- train keys

TEST_F(SimKeys, SpeedClassStaysWithinOneToFour) {
    struct {
        int start, key;
        const char* digit;
        int expected;
    } cases[] = {
        {1, KEY_LEFT, "1", 1}, {4, KEY_RIGHT, "1", 4}, {2, KEY_RIGHT, "1", 3}, {3, KEY_LEFT, "1", 2},
        {2, KEY_RIGHT, "/", 2},   // "/" names all trains for the reversal only
        {2, KEY_RIGHT, "4", 2},   // beyond the three trains
        {2, KEY_RIGHT, "x", 2},
    };
    std::string script;
    for (const auto& c : cases) script += std::string("key ") + c.digit + "\n";
    begin(script);
    for (const auto& c : cases) {
        run.trains[0].speed_class = static_cast<uint8_t>(c.start);
        run_key(c.key, 0);
        EXPECT_EQ(run.trains[0].speed_class, c.expected) << c.start << " " << c.digit;
        EXPECT_EQ(run.trains[1].speed_class, 2);
    }
}

TEST_F(SimKeys, ReversalTurnsCarsAndSwapsThemEndForEnd) {
    begin("key 2\nkey /\nkey 9\n");
    // Train 1 (index 1) of four cars on a bend, each car heading its own way.
    const int8_t heads[4] = {3, 4, 2, -5};
    for (int c = 0; c < 4; ++c) run.trains[1].car_dir[c] = heads[c];
    run.trains[2].car_count = 3;
    keys({'/'});
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(run.trains[1].car_pos[c][0], 100 + 10 * (3 - c)) << c;
        EXPECT_EQ(run.trains[1].car_dir[c], -heads[3 - c]) << c;
        EXPECT_EQ(run.trains[0].car_dir[c], 3) << "train 0 untouched";
    }
    keys({'/'});   // "/" after "/": every train; a 3-car train swaps cars 0 and 2
    const int three[3] = {120, 110, 100};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(run.trains[2].car_pos[c][0], three[c]);
        EXPECT_EQ(run.trains[2].car_dir[c], -3);
        EXPECT_EQ(run.trains[0].car_pos[c][0], 100 + 10 * (3 - c));
    }
    EXPECT_EQ(run.trains[2].car_pos[3][0], 130);   // not part of the 3-car train
    EXPECT_EQ(run.trains[1].car_pos[0][0], 100);   // reversed twice
    EXPECT_EQ(run.trains[1].car_dir[0], 3);
    const auto before = std::vector<int16_t>(&run.trains[0].car_pos[0][0], &run.trains[0].car_pos[0][0] + 32);
    keys({'/'});   // digit 9 names no train
    EXPECT_TRUE(std::equal(before.begin(), before.end(), &run.trains[0].car_pos[0][0]));
}

TEST_F(SimKeys, OneTrainIgnoresDigitTwo) {
    begin("key 2\n");
    run.trains_running = 1;
    keys({'/'});
    EXPECT_EQ(run.trains[0].car_dir[0], 3);
    EXPECT_EQ(run.trains[1].car_dir[0], 3);
}

TEST_F(SimKeys, FreightMovesBetweenTrainAndStations) {
    begin("key 1\nkey 1\nkey 1\nkey 1\nkey 2\n");
    // Train 0's lead car in cell (10, 10); stations with freight at (9, 9)
    // and (11, 10); the last in column-then-row order is (11, 10).
    run.trains[0].car_pos[0][0] = 84;
    run.trains[0].car_pos[0][1] = 83;
    for (auto [col, row] : {std::pair{9, 9}, {11, 10}}) {
        grid_cell(col, row) = CELL_STATION;
        draw_pattern(crates_pattern, 3, 8 * col + 4, 8 * row + 3, 0, -1);
    }
    const auto start = picture();
    keys({'-'});   // nothing loaded: nothing to set down
    EXPECT_EQ(picture(), start);
    keys({'+'});
    EXPECT_EQ(run.trains[0].loaded, -1);
    EXPECT_EQ(grid_cell(11, 10), CELL_STATION_BUSY);
    EXPECT_EQ(grid_cell(9, 9), CELL_STATION);
    EXPECT_EQ(read_point(89, 81), 0);   // the crates at (11, 10) are gone
    EXPECT_EQ(read_point(73, 73), 3);   // those at (9, 9) stay
    keys({'+'});   // already loaded
    EXPECT_EQ(grid_cell(9, 9), CELL_STATION);
    keys({'-'});   // set down at the emptied cell
    EXPECT_EQ(run.trains[0].loaded, 0);
    EXPECT_EQ(grid_cell(11, 10), CELL_STATION);
    EXPECT_EQ(picture(), start);
    keys({'+'});   // train 2 stands by no station
    EXPECT_EQ(run.trains[1].loaded, 0);
}

// ---------------------------------------------------------------- switches

TEST_F(SimKeys, LettersThrowLabelledSwitches) {
    begin("");
    draw_pattern(piece_patterns[CELL_SWITCH_H_NW], 1, 52, 51, 0, 1);
    grid_cell(6, 6) = CELL_SWITCH_H_NW;
    layout.switch_pos['c' - 'a'][0] = 6;
    layout.switch_pos['c' - 'a'][1] = 6;
    layout.switch_pos['e' - 'a'][0] = 7;   // names a cell that holds no switch
    layout.switch_pos['e' - 'a'][1] = 6;
    grid_cell(7, 6) = CELL_STRAIGHT_H;
    const auto start = picture();
    const std::vector<uint8_t> grid(layout.track_grid, layout.track_grid + GRID_CELLS);

    keys({'c'});
    auto thrown = picture();
    int changed = 0;
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) {
            const int i = (48 + r) * 320 + 48 + k;
            const bool toggled = points_patterns[CELL_SWITCH_H_NW - 8][r] & (0x80 >> k);
            EXPECT_EQ(thrown[i], toggled ? start[i] ^ 1 : start[i]) << r << "," << k;
            changed += toggled;
        }
    EXPECT_EQ(tones(), 1);
    keys({'C'});   // the same switch
    EXPECT_EQ(picture(), start);
    EXPECT_EQ(tones(), 2);
    keys({'d', 'e', 'E'});
    EXPECT_EQ(picture(), start);
    EXPECT_EQ(tones(), 2);
    EXPECT_TRUE(std::equal(grid.begin(), grid.end(), layout.track_grid));
    EXPECT_GT(changed, 0);
}

TEST_F(SimKeys, OtherKeysDoNothing) {
    begin("");
    const auto start = picture();
    const auto pos = std::vector<int16_t>(&run.trains[0].car_pos[0][0], &run.trains[0].car_pos[0][0] + 32);
    for (int key : std::initializer_list<int>{KEY_HOME, KEY_UP, KEY_PGUP, KEY_END, KEY_DOWN, KEY_PGDN, '5', '9', KEY_ENTER, KEY_SPACE, 0, '*'})
        run_key(key, 0);
    EXPECT_EQ(picture(), start);
    EXPECT_TRUE(std::equal(pos.begin(), pos.end(), &run.trains[0].car_pos[0][0]));
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(run.trains[t].halted, 0);
        EXPECT_EQ(run.trains[t].speed_class, 2);
    }
    EXPECT_FALSE(run.quit);
    EXPECT_EQ(tones(), 0);
}

// ---------------------------------------------------------------- Esc and the modes

TEST_F(SimKeys, EscEndsThePassAndATypedOneEndsForever) {
    struct {
        int mode, replayed;
        bool forever_after;
    } cases[] = {
        {RUN_MANUAL, 0, true}, {RUN_RECORD, 0, true}, {RUN_REPLAY_ONCE, 0, true},
        {RUN_REPLAY_FOREVER, 1, true}, {RUN_REPLAY_FOREVER, 0, false},
    };
    for (const auto& c : cases) {
        begin("", c.mode);
        run_key(KEY_ESC, c.replayed);
        EXPECT_TRUE(run.quit) << c.mode;
        EXPECT_EQ(run.forever, c.forever_after) << c.mode << " " << c.replayed;
    }
}

TEST_F(SimKeys, RecordingStoresTheDigitAsTyped) {
    begin("key x\nkey 1\n", RUN_RECORD);
    uint16_t events[SEQUENCE_EVENT_WORDS] = {};
    run.event_list = events;
    events[0] = 7;
    events[1] = '/';
    run.event_index = 2;
    run.recording = true;
    keys({'/'});   // "x": stored, names no train
    EXPECT_EQ(run.event_index, 3);
    EXPECT_EQ(events[2], 'x');
    EXPECT_EQ(run.trains[0].car_dir[0], 3);
    run.recording = false;   // a full list takes nothing more; the key still acts
    keys({'/'});
    EXPECT_EQ(run.event_index, 3);
    EXPECT_EQ(run.trains[0].car_dir[0], -3);
}

TEST_F(SimKeys, TrainDigitIsTheWholeKeyCode) {
    // An extended key (256 and above) after a train key names no train, even
    // when its low byte is a digit or "/"; a recording stores its whole code.
    struct {
        int key;
        const char* digit;
        int code;
        int8_t heading[3];   // each train's lead car afterwards
        uint8_t cls[3];
    } cases[] = {
        {'/', "1", '1', {-3, 3, 3}, {2, 2, 2}},
        {'/', "#305", 0x131, {3, 3, 3}, {2, 2, 2}},     // low byte "1"
        {'/', "/", '/', {-3, -3, -3}, {2, 2, 2}},
        {'/', "#303", 0x12F, {3, 3, 3}, {2, 2, 2}},     // low byte "/"
        {'/', "#563", 0x233, {3, 3, 3}, {2, 2, 2}},     // low byte "3"
        {KEY_RIGHT, "2", '2', {3, 3, 3}, {2, 3, 2}},
        {KEY_RIGHT, "#306", 0x132, {3, 3, 3}, {2, 2, 2}},
        {KEY_LEFT, "#307", 0x133, {3, 3, 3}, {2, 2, 2}},
    };
    for (int mode : {RUN_MANUAL, RUN_RECORD}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(mode == RUN_MANUAL ? "manual " : "record ") + c.digit);
            begin(std::string("key ") + c.digit + "\n", mode);
            uint16_t events[SEQUENCE_EVENT_WORDS] = {};
            run.event_list = events;
            run.event_index = 2;
            run.recording = mode == RUN_RECORD;
            run_key(c.key, 0);
            for (int t = 0; t < 3; ++t) {
                EXPECT_EQ(run.trains[t].car_dir[0], c.heading[t]) << "train " << t;
                EXPECT_EQ(run.trains[t].car_pos[0][0], c.heading[t] < 0 ? 130 : 100) << "train " << t;
                EXPECT_EQ(run.trains[t].speed_class, c.cls[t]) << "train " << t;
            }
            EXPECT_EQ(run.event_index, mode == RUN_RECORD ? 3 : 2);
            EXPECT_EQ(events[2], mode == RUN_RECORD ? c.code : 0);
        }
    }
}

TEST_F(SimKeys, ReplayUsesTheLastReplayedDigit) {
    // Nothing is read in the replay modes (the script is empty: a read would
    // end the machine).
    for (int mode : {RUN_REPLAY_ONCE, RUN_REPLAY_FOREVER}) {
        begin("", mode);
        keys({KEY_RIGHT});   // no train key has fired yet: digit 0 names no train
        EXPECT_EQ(run.trains[0].speed_class, 2);
        run.train_digit = 0x131;   // a replayed third word of an extended key: no train
        run_key(KEY_RIGHT, 1);
        EXPECT_EQ(run.trains[0].speed_class, 2);
        run.train_digit = '1';
        run_key(KEY_RIGHT, 1);
        run_key(KEY_RIGHT, 0);   // typed during the replay: the same train
        EXPECT_EQ(run.trains[0].speed_class, 4);
    }
}

}  // namespace
