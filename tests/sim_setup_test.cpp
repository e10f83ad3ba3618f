// The set-up of a run: the four dialogs on the text screen and the placement
// of the trains with the keyboard cursor or the mouse.
#include "editor_script.h"
#include "g2/g2.h"
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/fonts.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/track_pieces.h"
#include "layrun/shell/startup.h"
#include "layrun/sim/run_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

const std::vector<std::string> sound_log = {"--sound-log", "sound.log"};

int bells() {
    std::string log = read_scratch_file("sound.log");
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

// Line `row` of a dump in the scratch directory.
std::string dump_line(const std::string& dump, int row) {
    std::istringstream in(read_scratch_file(dump));
    std::string line;
    for (int i = 0; i <= row && std::getline(in, line); ++i) {
    }
    return line;
}

// The `len` characters from column `col` of a .txt dump line, which is UTF-8
// (the frame characters take more than one byte).
std::string text_at(const std::string& line, int col, int len) {
    std::string out;
    int c = 0;
    for (size_t i = 0; i < line.size() && c < col + len; ++c) {
        size_t n = 1;
        unsigned char b = static_cast<unsigned char>(line[i]);
        if (b >= 0xF0) n = 4; else if (b >= 0xE0) n = 3; else if (b >= 0xC0) n = 2;
        if (c >= col) out += line.substr(i, n);
        i += n;
    }
    return out;
}

// What a .txt dump shows at (row, col) where `text` is expected.
std::string shown(const std::string& dump, int row, int col, const std::string& text) {
    return text_at(dump_line(dump, row), col, static_cast<int>(text.size()));
}

// The attribute of (row, col) in an .attr dump.
int attr_at(const std::string& dump, int row, int col) {
    return std::stoi(dump_line(dump, row).substr(col * 2, 2), nullptr, 16);
}

bool screen_blank() {
    for (int r = 0; r < 25; ++r)
        if (text_row(r) != std::string(80, ' ')) return false;
    return true;
}

void start(const std::string& script, int pointing = 0) {
    start_machine(script, {{"layrun.ini", settings_bytes(5, static_cast<uint8_t>(pointing), 0, 4)}}, sound_log);
    load_settings();
}

// ---------------------------------------------------------------- dialogs

TEST(SimSetup, LayoutSpeedAnswers) {
    start("key 3\nkey 2\nkey 1\nkey 4\nkey Esc\n");
    for (int expected : {3, 2, 1, 4, 255}) EXPECT_EQ(ask_layout_speed(), expected);
    EXPECT_EQ(bells(), 0);
    EXPECT_TRUE(screen_blank());
}

TEST(SimSetup, LayoutSpeedRefusesOtherKeysAndAsksAgain) {
    start("dump ask.txt\ndump ask.attr\nkey 5\nkey x\nkey Enter\ndump again.txt\nkey 3\n");
    EXPECT_EQ(ask_layout_speed(), 3);
    EXPECT_EQ(bells(), 3);
    for (const char* dump : {"ask.txt", "again.txt"}) {
        SCOPED_TRACE(dump);
        EXPECT_EQ(shown(dump, 6, 25, "Enter number of layout speed ? "), "Enter number of layout speed ? ");
        EXPECT_EQ(shown(dump, 8, 26, "1 Slowest"), "1 Slowest");
        EXPECT_EQ(shown(dump, 8, 45, "3 Fast"), "3 Fast");
        EXPECT_EQ(shown(dump, 9, 26, "2 Slow"), "2 Slow");
        EXPECT_EQ(shown(dump, 9, 45, "4 Fastest"), "4 Fastest");
    }
    EXPECT_EQ(attr_at("ask.attr", 8, 26), 112);
    EXPECT_EQ(attr_at("ask.attr", 8, 27), 7);
    EXPECT_EQ(attr_at("ask.attr", 9, 45), 112);
}

TEST(SimSetup, TrainCount) {
    start("dump ask.txt\nkey 0\nkey 4\nkey Esc\n");
    EXPECT_EQ(ask_train_count(), 4);
    EXPECT_EQ(bells(), 1);
    EXPECT_EQ(ask_train_count(), 255);
    EXPECT_EQ(shown("ask.txt", 6, 21, "Enter number of trains to run (1-4) ?"), "Enter number of trains to run (1-4) ?");
}

TEST(SimSetup, CarCountsPerTrain) {
    start("key 2\nkey x\ndump second.txt\nkey 4\nkey 1\nkey 3\nkey 2\nkey Esc\n");
    uint8_t counts[4] = {9, 9, 9, 9};
    EXPECT_EQ(ask_car_counts(3, counts), 0);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 4);
    EXPECT_EQ(counts[2], 1);
    EXPECT_EQ(counts[3], 9);
    EXPECT_EQ(bells(), 1);
    EXPECT_EQ(shown("second.txt", 6, 21, "Enter number of cars for train 2 (1-4) ?"), "Enter number of cars for train 2 (1-4) ?");
    // Esc at the third train: the first two counts stay written.
    uint8_t again[4] = {0, 0, 0, 0};
    EXPECT_EQ(ask_car_counts(3, again), 255);
    EXPECT_EQ(again[0], 3);
    EXPECT_EQ(again[1], 2);
    EXPECT_EQ(again[2], 0);
    EXPECT_TRUE(screen_blank());
}

TEST(SimSetup, SpeedClassesPerTrain) {
    start("dump first.txt\ndump first.attr\nkey 4\nkey 9\nkey 1\nkey Esc\n");
    uint8_t classes[4] = {0, 0, 0, 0};
    EXPECT_EQ(ask_speed_classes(2, classes), 0);
    EXPECT_EQ(classes[0], 4);
    EXPECT_EQ(classes[1], 1);
    EXPECT_EQ(bells(), 1);
    EXPECT_EQ(shown("first.txt", 6, 23, "Enter number of speed for train 1 ?"), "Enter number of speed for train 1 ?");
    EXPECT_EQ(shown("first.txt", 8, 24, "1 Switcher"), "1 Switcher");
    EXPECT_EQ(shown("first.txt", 8, 44, "3 Way Freight"), "3 Way Freight");
    EXPECT_EQ(shown("first.txt", 9, 24, "2 Local Freight"), "2 Local Freight");
    EXPECT_EQ(shown("first.txt", 9, 44, "4 Express"), "4 Express");
    EXPECT_EQ(attr_at("first.attr", 9, 24), 112);
    EXPECT_EQ(ask_speed_classes(1, classes), 255);
}

TEST(SimSetup, PlacePrompt) {
    char text[16];
    for (int i = 0; i < 4; ++i) {
        std::memset(text, 'x', sizeof text);
        place_prompt(text, i);
        EXPECT_EQ(std::string(text), std::string("Place Train # ") + static_cast<char>('1' + i));
    }
}

// ---------------------------------------------------------------- placement

struct SimPlacement : ::testing::Test {
    train_record trains[MAX_TRAINS] = {};

    // Straight track along row 12 from column 14 to 24 (the cursor starts
    // in (20, 12)), saved as the layout picture.
    void layout() {
        for (train_record& train : trains) {
            train.car_count = 1;
            for (auto& xy : train.car_pos) xy[0] = xy[1] = NO_CAR;
        }
        setmode(5);
        for (int col = 14; col <= 24; ++col) {
            draw_pattern(piece_patterns[CELL_STRAIGHT_H], 1, 8 * col + 4, 99, 0, 1);
            grid_cell(col, 12) = CELL_STRAIGHT_H;
        }
        save_display(::layout.screen_image);
        setmode(3);
    }
    void TearDown() override { release_plane_buffers(); }
};

// The status column of a .pix dump shows `text` from its top cell on.
bool column_shows(const std::string& dump, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* glyph = big_font + (text[i] - 32) * 8;
        for (int r = 0; r < 8; ++r) {
            std::string row = dump_line(dump, static_cast<int>(8 * i) + r).substr(312, 8);
            for (int k = 0; k < 8; ++k)
                if (row[k] != ((glyph[r] & (0x80 >> k)) ? '1' : '0')) return false;
        }
    }
    return true;
}

// The cursor's centre dot and its dot two pixels left show in a .pix dump
// at (x, y) over the channel (colour 0 under it, so 3).
bool cursor_shown(const std::string& dump, int x, int y) {
    std::string row = dump_line(dump, y);
    return row[x] == '3' && row[x - 2] == '3';
}

TEST_F(SimPlacement, KeyboardRefusalsDirectionAndPlacement) {
    start("key Up\nkey Space\ndump refused.pix\nkey Down\nkey Space\ndump direction.pix\n"
          "key Esc\ndump again.pix\nkey Space\nkey 3\n");
    layout();
    EXPECT_EQ(place_trains(1, trains), 1);
    EXPECT_EQ(bells(), 1);   // the empty cell (20, 11)
    EXPECT_TRUE(column_shows("refused.pix", "Place Train # 1"));
    EXPECT_TRUE(cursor_shown("refused.pix", 164, 91));
    EXPECT_TRUE(column_shows("direction.pix", "Starting Direction ?"));
    EXPECT_TRUE(column_shows("again.pix", "Place Train # 1"));
    EXPECT_TRUE(cursor_shown("again.pix", 164, 99));
    // Placed heading east; the screen stays in graphics mode without the
    // cursor and with the prompt cleared.
    EXPECT_EQ(getmode(), 5);
    EXPECT_EQ(trains[0].car_dir[0], 3);
    EXPECT_EQ(trains[0].car_pos[0][0], 164);
    EXPECT_EQ(trains[0].car_pos[0][1], 99);
    EXPECT_EQ(read_point(164, 99), 2);
    EXPECT_EQ(read_point(162, 99), 0);
    for (int y = 0; y < 160; ++y)
        for (int x = 312; x < 320; ++x) ASSERT_EQ(read_point(x, y), 0) << x << "," << y;
}

TEST_F(SimPlacement, EscCancelsInTextMode) {
    start("key Right\nkey Esc\n");
    layout();
    EXPECT_EQ(place_trains(2, trains), -1);
    EXPECT_EQ(getmode(), 3);
}

TEST_F(SimPlacement, EarlierTrainsAreObstacles) {
    // Train 1 (one car) at (20, 12) heading east. Train 2 (four cars) one cell
    // further east cannot stand behind its lead car: its walk meets train 1.
    // The bell rings, and it goes two cells further.
    start("key Space\nkey 3\nkey Right\nkey Space\nkey 3\nkey Right\nkey Space\nkey 3\n");
    layout();
    trains[1].car_count = 4;
    EXPECT_EQ(place_trains(2, trains), 1);
    EXPECT_EQ(bells(), 1);
    EXPECT_EQ(trains[1].car_pos[0][0], 180);
    EXPECT_EQ(trains[1].car_pos[3][0], 171);
    EXPECT_EQ(trains[0].car_pos[0][0], 164);
}

TEST_F(SimPlacement, MouseClicksPlaceAndRightClickCancels) {
    start("mouse at 166 101\nmouse click left\nkey 7\nmouse at 30 30\nmouse click right\n", 1);
    layout();
    // Train 1 at the cell under the pointer, snapped to its centre; then
    // the right button cancels the placement of train 2.
    EXPECT_EQ(place_trains(2, trains), -1);
    EXPECT_EQ(trains[0].car_pos[0][0], 164);
    EXPECT_EQ(trains[0].car_pos[0][1], 99);
    EXPECT_EQ(trains[0].car_dir[0], -3);
    EXPECT_EQ(getmode(), 3);
}

}  // namespace
