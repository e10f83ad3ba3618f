// The layout files (.LYT and .SCR) and the auto-run files (.ATO): their bytes,
// their readers and writers in both display modes, and what a damaged file or
// a failing disk does.
#include "g2/g2.h"
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/paths.h"
#include "layrun/config/settings.h"
#include "layrun/files/file_select.h"
#include "layrun/files/layout_file.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"
#include "layrun/sim/auto_run.h"
#include "platform/dos_file.h"
#include "platform/fault_seam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Joins two bytes, low byte first. The casts to unsigned char come before the shift because a
// plain char of 0x80 or more may be negative and would smear its sign over the result. Example:
// bytes CF 03 give 0xCF + 0x300 = 975.
unsigned word_at(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

// The cast lets a stored 255 compare equal to 255 where plain char is signed; uncast it would read
// as -1.
uint8_t byte_at(const std::string& b, size_t at) { return static_cast<uint8_t>(b[at]); }

// A fresh layrun state in display `mode`; `script` answers the message
// boxes ("Any key to continue").
void start(int mode, const std::string& script = "", const std::map<std::string, std::string>& files = {}) {
    release_plane_buffers();
    // The settings file goes in after the caller's files, so `mode` wins even if `files` had a
    // layrun.ini of its own. load_settings comes last because it needs that file in place.
    std::map<std::string, std::string> all = files;
    all["layrun.ini"] = settings_bytes(static_cast<uint8_t>(mode), 0, 0, 4);
    start_machine(script, all);
    load_settings();
}

// A recognisable model: every cell and every table byte its own value.
void fill_model() {
    // The steps of 7 along a row and 1 down a column make a swap of the two indexes visible: cell
    // (3, 2) holds 23 % 19 = 4, while (2, 3) holds 17. The loop also fills column 39, which the
    // layout file does not store.
    for (int col = 0; col < GRID_COLS; ++col)
        for (int row = 0; row < GRID_ROWS; ++row) grid_cell(col, row) = static_cast<uint8_t>((col * 7 + row) % 19);
    // The four bytes of a letter are k, k + 1, k + 2 and LETTER_UNUSED, so a swapped pair or a
    // shifted table shows up in the file's bytes.
    for (int k = 0; k < SWITCH_LETTERS; ++k) {
        layout.switch_pos[k][0] = static_cast<uint8_t>(k);
        layout.switch_pos[k][1] = static_cast<uint8_t>(k + 1);
        layout.label_pos[k][0] = static_cast<uint8_t>(k + 2);
        layout.label_pos[k][1] = LETTER_UNUSED;
    }
}

// Reads the text screen after the box has been answered, so it relies on the message still
// standing in row 22. Ask it before setmode switches to a graphics mode.
bool reports_failure() { return text_row(22).find("Unable to process file") != std::string::npos; }

// The trailing space is part of the text: it is the last of the 27 characters expect_header
// compares.
const char header_text[] = "TKWR Trackwright Rail Plan ";

// Checks a header of 128 bytes starting at `at`: 27 of text, CR, LF, the DOS end-of-file character
// 26, then 98 zeros. It starts at 0 in a .LYT file and at 1 in a .SCR file, behind that file's
// first byte.
void expect_header(const std::string& b, size_t at) {
    EXPECT_EQ(b.substr(at, 27), header_text);
    EXPECT_EQ(byte_at(b, at + 27), 13);
    EXPECT_EQ(byte_at(b, at + 28), 10);
    EXPECT_EQ(byte_at(b, at + 29), 26);
    EXPECT_EQ(b.substr(at + 30, 98), std::string(98, '\0'));
}

// ---------------------------------------------------------------- .LYT

TEST(LayoutFile, BytesAreTheGridColumnsAndTheTables) {
    start(5);
    fill_model();
    // The readers and writers tested here return -1 for success and 0 for failure, so a plain
    // truth test would also work but the tests name the exact value.
    ASSERT_EQ(write_layout_file("b:\\plan.LYT", layout), -1);
    std::string b = read_scratch_file("plan.LYT");
    // 1227 is 128 of header, 14 up to the grid, 975 of grid, 6 up to the tables and 104 of tables.
    ASSERT_EQ(b.size(), 1227u);
    expect_header(b, 0);
    EXPECT_EQ(word_at(b, 128), 2u);
    EXPECT_EQ(word_at(b, 130), 1u);
    EXPECT_EQ(word_at(b, 132), 2u);
    EXPECT_EQ(byte_at(b, 134), 39);
    EXPECT_EQ(byte_at(b, 135), 25);
    EXPECT_EQ(word_at(b, 136), 0u);
    EXPECT_EQ(word_at(b, 138), 1u);
    // 975 is 39 * 25, the number of grid bytes that follow at 142.
    EXPECT_EQ(word_at(b, 140), 975u);
    // Mismatches are counted, so a wrong layout gives one failure instead of up to 975. The file
    // runs down each column before the next: cell (2, 3) is at 142 + 2 * 25 + 3 = 195.
    int wrong = 0;
    for (int col = 0; col < 39; ++col)
        for (int row = 0; row < 25; ++row)
            if (byte_at(b, 142 + col * 25 + row) != grid_cell(col, row)) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(word_at(b, 1117), 1u);
    EXPECT_EQ(word_at(b, 1119), 1u);
    // 104 is 26 letters of 4 bytes, the size of the tables that follow at 1123.
    EXPECT_EQ(word_at(b, 1121), 104u);
    // The tables are interleaved by letter: switch position, then label position. For k = 1, bytes
    // 1127 to 1130 are 1, 2, 3 and 255.
    for (int k = 0; k < 26; ++k) {
        EXPECT_EQ(byte_at(b, 1123 + 4 * k), k);
        EXPECT_EQ(byte_at(b, 1124 + 4 * k), k + 1);
        EXPECT_EQ(byte_at(b, 1125 + 4 * k), k + 2);
        EXPECT_EQ(byte_at(b, 1126 + 4 * k), 255);
    }
}

// Saves the model, overwrites it in memory and reads it back. The file has 39 columns, so the
// reader must leave column 39 of the grid alone.
TEST(LayoutFile, RoundTripKeepsColumn39AsItWas) {
    start(5);
    fill_model();
    ASSERT_EQ(write_layout_file("b:\\plan.LYT", layout), -1);
    uint8_t grid[GRID_CELLS], switches[26][2], labels[26][2];
    std::memcpy(grid, layout.track_grid, sizeof grid);
    std::memcpy(switches, layout.switch_pos, sizeof switches);
    std::memcpy(labels, layout.label_pos, sizeof labels);
    // The 9s are the mark to find again in column 39 after the read; the zeroed tables show that
    // the reader really brings the old values back.
    std::memset(layout.track_grid, 9, sizeof layout.track_grid);
    std::memset(layout.switch_pos, 0, sizeof layout.switch_pos);
    std::memset(layout.label_pos, 0, sizeof layout.label_pos);
    // The name is spelled in another case than it was written with, so this also checks that the
    // lookup ignores case.
    ASSERT_EQ(read_layout_file("B:\\PLAN.lyt", layout), -1);
    // The grid lies in memory column by column, so its first 39 * 25 bytes are the columns the
    // file holds, and column 39 is the 25 bytes after them.
    EXPECT_EQ(std::memcmp(layout.track_grid, grid, 39 * 25), 0);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(grid_cell(39, row), 9) << row;
    EXPECT_EQ(std::memcmp(layout.switch_pos, switches, sizeof switches), 0);
    EXPECT_EQ(std::memcmp(layout.label_pos, labels, sizeof labels), 0);
}

// A file that is too short or has the wrong dimensions is reported and leaves a cleared model, not
// a half-read one. Extra bytes after the expected end do no harm.
TEST(LayoutFile, DamagedFilesAreReportedAndClearTheModel) {
    start(5);
    fill_model();
    ASSERT_EQ(write_layout_file("b:\\good.LYT", layout), -1);
    const std::string good = read_scratch_file("good.LYT");
    std::string wrong_columns = good;
    // Bytes 134 and 135 hold the number of columns and rows. Each copy changes one of them and
    // keeps the right length, so the refusal must come from the dimension.
    wrong_columns[134] = 38;
    std::string wrong_rows = good;
    wrong_rows[135] = 24;
    const struct {
        const char* what;
        std::string bytes;   // empty name: no file at all
        bool exists;
        bool loads;
    } cases[] = {
        {"a byte short", good.substr(0, 1226), true, false},
        {"38 columns", wrong_columns, true, false},
        {"24 rows", wrong_rows, true, false},
        {"empty", "", true, false},
        {"missing", "", false, false},
        {"bytes after the end", good + "extra", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> files;
        // `exists` tells the two cases with empty bytes apart: "empty" puts a file of length zero
        // on the disk, "missing" puts none.
        if (c.exists) files["T.LYT"] = c.bytes;
        start(5, "key Space\n", files);
        // The model is filled again before the read, so a cleared model afterwards is the reader's
        // doing and not left over from the fresh start. The scripted Space answers the failure
        // message.
        fill_model();
        int r = read_layout_file("b:\\t.lyt", layout);
        EXPECT_EQ(r, c.loads ? -1 : 0);
        EXPECT_EQ(layout_model_cleared(), !c.loads);
        EXPECT_EQ(reports_failure(), !c.loads);
    }
}

// ---------------------------------------------------------------- .SCR

// A picture with every colour of the mode at known places, drawn and saved
// as a graphics tool saves it.
void draw_picture(int mode) {
    setmode(mode);
    const int colours = mode == 13 ? 16 : 4;
    // A dot in every seventh column falls on even and odd x in turn, so both halves of the file's
    // packed bytes get tested. Its colour (x + y) % colours also changes from row to row, which
    // exposes swapped rows.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; x += 7) point(x, y, (x + y) % colours, 0);
    // The picture must be taken before the switch back to text mode, which ends the graphics
    // screen. Mode 3 then leaves a text screen for the message boxes and reports_failure.
    save_display(layout.screen_image);
    setmode(3);
}

// The colour of (x, y) as the file stores it.
int file_pixel(const std::string& b, int x, int y) {
    const size_t line = (y % 2 == 0) ? y / 2 : 100 + y / 2;
    const uint8_t v = byte_at(b, 129 + line * 160 + x / 2);
    return x % 2 == 0 ? v >> 4 : v & 15;
}

// The file has the same size and layout in both modes: one zero byte, the header of 128 bytes and
// 200 lines of 160 bytes, 32129 in all. Even the four-colour mode stores four bits for a pixel.
TEST(ImageFile, BytesHoldTheColoursEvenRowsFirstInBothModes) {
    for (int mode : {5, 13}) {
        SCOPED_TRACE(mode);
        start(mode);
        draw_picture(mode);
        ASSERT_EQ(write_image_file("b:\\pic.SCR", layout.screen_image), -1);
        std::string b = read_scratch_file("pic.SCR");
        ASSERT_EQ(b.size(), 32129u);
        EXPECT_EQ(byte_at(b, 0), 0);
        expect_header(b, 1);
        const int colours = mode == 13 ? 16 : 4;
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (file_pixel(b, x, y) != (x % 7 == 0 ? (x + y) % colours : 0)) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

// A picture saved in one mode is loaded in the other after a fresh start, so that what appears can
// only come from the file. Mode 5 shows colour modulo 4: the dot at (7, 7) is 14 in mode 13 and
// becomes 2. Going from 5 to 13, the colours stay as they are.
TEST(ImageFile, ColoursCarryAcrossModesModuloFour) {
    const struct {
        int saved_in, loaded_in;
    } cases[] = {{13, 5}, {5, 13}, {5, 5}, {13, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.saved_in) + " to " + std::to_string(c.loaded_in));
        start(c.saved_in);
        draw_picture(c.saved_in);
        ASSERT_EQ(write_image_file("b:\\pic.SCR", layout.screen_image), -1);
        const std::string saved = read_scratch_file("pic.SCR");
        start(c.loaded_in, "", {{"PIC.SCR", saved}});
        ASSERT_EQ(read_image_file("b:\\pic.scr", layout.screen_image), -1);
        // The graphics mode has to be set before restore_display, since pixel then reads the
        // result from that screen.
        setmode(display_mode);
        restore_display(layout.screen_image);
        const int colours = c.saved_in == 13 ? 16 : 4;
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                int want = x % 7 == 0 ? (x + y) % colours : 0;
                if (c.loaded_in == 5) want %= 4;
                if (pixel(x, y) != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The reader returns 0 in all three cases but treats them differently: a wrong first byte is
// refused without a message, while a file that ends early is reported. Complete lines that were
// read stay in the picture, and the rest is cleared.
TEST(ImageFile, RefusedAndShortFiles) {
    start(5);
    draw_picture(5);
    ASSERT_EQ(write_image_file("b:\\pic.SCR", layout.screen_image), -1);
    std::string good = read_scratch_file("pic.SCR");
    std::string not_image = good;
    not_image[0] = 1;
    const struct {
        const char* what;
        std::string bytes;
        bool reported;
        int rows_kept;   // how many of the even rows still hold the picture
    } cases[] = {
        {"first byte not 0", not_image, false, 0},
        {"header cut short", good.substr(0, 100), true, 0},
        {"ten lines", good.substr(0, 129 + 10 * 160), true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(5, "key Space\n", {{"PIC.SCR", c.bytes}});
        // A nonzero pattern fills the buffer first, so a part the reader neither loads nor clears
        // shows as lit pixels below.
        std::memset(layout.screen_image, 0x55, SCREEN_IMAGE_BYTES);
        EXPECT_EQ(read_image_file("b:\\pic.scr", layout.screen_image), 0);
        // Asked before setmode(5), while the text screen with the message is still up.
        EXPECT_EQ(reports_failure(), c.reported);
        setmode(5);
        restore_display(layout.screen_image);
        int lit_rows = 0, lit_elsewhere = 0;
        // Ten stored lines are the even rows 0 to 18. A lit pixel in row 18 counts for lit_rows (9
        // < 10), one in row 20 or in an odd row for lit_elsewhere. Some dots have colour 0, so the
        // test asks whether lit_rows is above zero, not for an exact count.
        for (int y = 0; y < 200; ++y)
            for (int x = 7; x < 320; x += 7)
                if (pixel(x, y)) (y % 2 == 0 && y / 2 < c.rows_kept ? lit_rows : lit_elsewhere)++;
        EXPECT_EQ(lit_elsewhere, 0) << "the rest of the picture is cleared";
        EXPECT_EQ(lit_rows > 0, c.rows_kept > 0);
    }
}

// ---------------------------------------------------------------- failing disks

TEST(LayoutFile, FailedWritesKeepTheOldFilesWhole) {
    // 1226 is one byte short of a whole .LYT and 32128 one short of a whole .SCR. With 20000 and
    // 32128 the layout succeeds, but the picture fails at each of these limits.
    const long fail_after[] = {0, 1, 600, 1226, 20000, 32128};
    for (long bytes : fail_after) {
        SCOPED_TRACE(bytes);
        // Two keys are scripted because both writes may fail, each with its own message.
        start(5, "key Space\nkey Space\n", {{"OLD.LYT", "the old layout"}, {"OLD.SCR", "the old picture"}});
        fill_model();
        dos_fail_writes_after(bytes);
        int lyt = write_layout_file("b:\\OLD.LYT", layout);
        int scr = write_image_file("b:\\OLD.SCR", layout.screen_image);
        // The limit is lifted before the checks, so it cannot reach into the next round or another
        // test.
        dos_fail_writes_after(-1);
        EXPECT_EQ(lyt, bytes >= 1227 ? -1 : 0);
        EXPECT_EQ(scr, 0);
        EXPECT_TRUE(reports_failure());
        // Where the layout write succeeded, OLD.LYT has rightly been replaced, so the old text is
        // expected only after a failure.
        if (lyt == 0) {
            EXPECT_EQ(read_scratch_file("OLD.LYT"), "the old layout");
        }
        EXPECT_EQ(read_scratch_file("OLD.SCR"), "the old picture");
    }
}

// The pair as Save writes it, without Save's questions: NAME.LYT and
// NAME.SCR under the layout's name up to its dot, byte for byte the files of
// its model and its picture, and the layout kept; under a name that no file
// list could show again nothing is written, the old pair stays and the
// layout is still changed.
TEST(LayoutPair, IsWrittenUnderTheLayoutsNameOrNotAtAll) {
    const struct {
        const char* name;
        bool written;
    } cases[] = {{"OLD.LYT", true}, {"OLD", true}, {"O+D", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(5, "key Space\n", {{"OLD.LYT", "the old layout"}, {"OLD.SCR", "the old picture"}});
        fill_model();
        draw_picture(5);
        // The REF files come from the single-file writers with the same model and picture, and
        // serve as the expected bytes of the pair.
        ASSERT_EQ(write_layout_file("b:\\REF.LYT", layout), -1);
        ASSERT_EQ(write_image_file("b:\\REF.SCR", layout.screen_image), -1);
        // Marks the layout as changed, so that layout_changed() turning false proves the pair was
        // kept, and staying true proves a refusal does not pass for a save.
        layout_edited();
        join_text(layout.layout_name, {c.name});
        EXPECT_EQ(write_layout_pair("B:", layout), c.written ? -1 : 0);
        EXPECT_EQ(layout_changed(), !c.written);
        EXPECT_EQ(reports_failure(), !c.written);
        EXPECT_EQ(read_scratch_file("OLD.LYT"), c.written ? read_scratch_file("REF.LYT") : "the old layout");
        EXPECT_EQ(read_scratch_file("OLD.SCR"), c.written ? read_scratch_file("REF.SCR") : "the old picture");
    }
}

// ---------------------------------------------------------------- .ATO

// A sequence with something in every field.
void fill_sequence(auto_sequence& s) {
    // Zeroing the whole struct also covers any padding, which the round trip's memcmp over the
    // full size would otherwise compare as random bytes.
    std::memset(&s, 0, sizeof s);
    s.train_count = 2;
    s.car_counts[0] = 4;
    s.car_counts[1] = 1;
    s.speed_classes[0] = 1;
    s.speed_classes[1] = 4;
    const int8_t headings[4] = {3, -3, 4, -5};
    for (int c = 0; c < 4; ++c)
        for (int t = 0; t < 4; ++t) {
            // Slots run by car first, then train, with four trains to each car: car 1 of train 0
            // is slot 4, with x = 43. Train 1 has a single car, so its slot for car 1 gets x = -1.
            const int i = c * 4 + t;
            s.start_pos[2 * i] = static_cast<int16_t>(t < 2 && c < s.car_counts[t] ? 40 + 3 * c : -1);
            s.start_pos[2 * i + 1] = static_cast<int16_t>(35 + 32 * t);
            s.start_dir[i] = t < 2 ? headings[c] : 99;   // any value where there is no car
        }
    // 257 is 0x0101, so each step changes both bytes of the word: 0x1234, 0x1335 and so on.
    // Swapped or shifted bytes cannot go unnoticed.
    for (int i = 0; i < 30; ++i) s.events[i] = static_cast<uint16_t>(0x1234 + 257 * i);
}

// The fields follow each other without gaps: train count at 0, car counts at 1, speed classes at
// 5, positions at 9 (16 slots of 4 bytes), headings at 73, events at 89 (18000 bytes), which adds
// up to 18089.
TEST(AutoFile, BytesAreTheFieldsInOrderLittleEndian) {
    start(5);
    auto s = std::make_unique<auto_sequence>();
    fill_sequence(*s);
    ASSERT_EQ(write_sequence("b:\\DEMO.ATO", *s), -1);
    std::string b = read_scratch_file("DEMO.ATO");
    ASSERT_EQ(b.size(), 18089u);
    EXPECT_EQ(byte_at(b, 0), 2);
    EXPECT_EQ(byte_at(b, 1), 4);
    EXPECT_EQ(byte_at(b, 2), 1);
    EXPECT_EQ(byte_at(b, 5), 1);
    EXPECT_EQ(byte_at(b, 6), 4);
    EXPECT_EQ(word_at(b, 9), 40u);                 // car 0 of train 0: x
    EXPECT_EQ(word_at(b, 11), 35u);                // and y
    EXPECT_EQ(word_at(b, 9 + 4 * 2), 0xFFFFu);     // car 0 of train 2: no car, x -1
    EXPECT_EQ(word_at(b, 9 + 4 * 4), 43u);         // car 1 of train 0
    EXPECT_EQ(static_cast<int8_t>(byte_at(b, 73)), 3);
    EXPECT_EQ(static_cast<int8_t>(byte_at(b, 73 + 4)), -3);
    EXPECT_EQ(byte_at(b, 89), 0x34);   // the first event's delay, low byte first
    EXPECT_EQ(byte_at(b, 90), 0x12);
    EXPECT_EQ(word_at(b, 89 + 2 * 29), 0x1234u + 257 * 29);
    // Thirty events of two bytes take 60 bytes; the unused rest of the event area is written as
    // zeros.
    EXPECT_EQ(b.substr(89 + 60), std::string(18000 - 60, '\0'));

    auto back = std::make_unique<auto_sequence>();
    std::memset(back.get(), 0, sizeof *back);
    ASSERT_EQ(read_sequence("B:\\demo.ato", *back), -1);
    EXPECT_EQ(std::memcmp(back.get(), s.get(), sizeof *s), 0);
}

// The length must match exactly, unlike a .LYT file, which may have extra bytes. Counts, speed
// classes and headings are checked just for trains and cars in use, and a refusal leaves the
// caller's sequence as it was.
TEST(AutoFile, SequencesThatCannotBeReplayedAreRefused) {
    start(5);
    auto s = std::make_unique<auto_sequence>();
    fill_sequence(*s);
    ASSERT_EQ(write_sequence("b:\\GOOD.ATO", *s), -1);
    const std::string good = read_scratch_file("GOOD.ATO");
    // Changes one byte of a good file, so each case differs from an accepted one in a single
    // field.
    auto with = [&](size_t at, uint8_t value) {
        std::string b = good;
        b[at] = static_cast<char>(value);
        return b;
    };
    const struct {
        const char* what;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"a byte short", good.substr(0, 18088), false},
        {"a byte long", good + "x", false},
        {"empty", "", false},
        {"no trains", with(0, 0), false},
        {"five trains", with(0, 5), false},
        {"a train of no cars", with(2, 0), false},
        {"a train of five cars", with(1, 5), false},
        {"speed class 0", with(5, 0), false},
        {"speed class 5", with(6, 5), false},
        {"heading 0 of a car in use", with(73 + 4 * 3, 0), false},     // car 3 of train 0
        {"heading 6 of a lead car", with(73 + 1, 6), false},           // car 0 of train 1
        {"any heading where there is no car", with(73 + 4 * 1 + 1, 0), true},   // car 1 of train 1
        {"the counts of trains not in use", with(3, 9), true},
        {"as written", good, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(5, "", {{"T.ATO", c.bytes}});
        auto before = std::make_unique<auto_sequence>();
        // The pattern is unlike the file's contents, so a reader that copied some fields before
        // refusing would be caught by the memcmp.
        std::memset(before.get(), 0x5A, sizeof *before);
        auto into = std::make_unique<auto_sequence>();
        std::memcpy(into.get(), before.get(), sizeof *into);
        EXPECT_EQ(read_sequence("b:\\t.ato", *into), c.accepted ? -1 : 0);
        if (!c.accepted) {
            EXPECT_EQ(std::memcmp(into.get(), before.get(), sizeof *into), 0) << "left as it was";
        }
    }
    // A file that is not there.
    auto into = std::make_unique<auto_sequence>();
    EXPECT_EQ(read_sequence("b:\\none.ato", *into), 0);
}

// The writer does not check the contents, but the reader refuses a train count of 0. So an empty
// sequence can be saved and yet not be loaded.
TEST(AutoFile, SequenceOfZerosIsWrittenButNotTaken) {
    start(5);
    auto s = std::make_unique<auto_sequence>();
    std::memset(s.get(), 0, sizeof *s);
    ASSERT_EQ(write_sequence("b:\\ZERO.ATO", *s), -1);
    EXPECT_EQ(read_scratch_file("ZERO.ATO"), std::string(18089, '\0'));
    EXPECT_EQ(read_sequence("b:\\zero.ato", *s), 0);
}

TEST(AutoFile, FailedWriteKeepsTheOldFile) {
    // The disk is set up once for the whole loop: the same old file has to survive four failed
    // writes in a row, the last of them a single byte short of 18089.
    start(5, "", {{"OLD.ATO", "the old sequence"}});
    auto s = std::make_unique<auto_sequence>();
    fill_sequence(*s);
    for (long bytes : {0L, 1L, 9000L, 18088L}) {
        dos_fail_writes_after(bytes);
        EXPECT_EQ(write_sequence("b:\\old.ato", *s), 0) << bytes;
        dos_fail_writes_after(-1);
        EXPECT_EQ(read_scratch_file("OLD.ATO"), "the old sequence") << bytes;
    }
}

// ---------------------------------------------------------------- the data path

TEST(DataPath, CheckAcceptsDrivesAndFoldersThatExist) {
    start(5, "", {{"STAND.LYT", "x"}});
    // The mixed-case folder is reached below as TRAINS and trains on C:, which stands for the
    // scratch folder.
    std::filesystem::create_directory(scratch_dir() + "/Trains");
    const struct {
        const char* path;
        int valid;
        const char* becomes;
    } cases[] = {
        {"b:", -1, "b:"},          {"B:\\", -1, "B:"},           {"A:", -1, "A:"},
        {"C:\\TRAINS", -1, "C:\\TRAINS"}, {"c:\\trains\\", -1, "c:\\trains"}, {"C:\\STAND.LYT", -1, "C:\\STAND.LYT"},
        {"C:\\NOPE", 0, "C:\\NOPE"}, {"B", 0, "B"},              {"\\TRAINS", 0, "\\TRAINS"},
        {"TRAINS", 0, "TRAINS"},   {"D:", 0, "D:"},               {"Z:", 0, "Z:"},
        {"1:", 0, "1:"},           {"", 0, ""},
    };
    // The check edits the path in place, so it gets a writable copy. It drops a trailing backslash
    // and leaves the case alone, as in "c:\trains\" becoming "c:\trains". Text without a drive
    // letter and colon is refused, as is a drive that is not mapped, and a refused path keeps its
    // text.
    for (const auto& c : cases) {
        char path[80];
        std::strcpy(path, c.path);
        EXPECT_EQ(check_data_path(path), c.valid) << c.path;
        EXPECT_STREQ(path, c.becomes) << c.path;
    }
    start_machine("", {}, {"--drive", "Z=" + scratch_dir()});
    char z[80] = "z:\\trains";
    EXPECT_EQ(check_data_path(z), -1) << "a mapped drive Z makes 26 drives";
}


// The one bounded copy of the paths: the whole text, or nothing at all, and
// never a byte past the buffer.
TEST(Paths, TextIsWholeOrEmptyAndNeverPastItsBuffer) {
    // The guard lies directly behind the text in the struct, so a write past the eighth byte
    // changes it.
    struct guarded {
        char text[8];
        char guard[8];
    } g;
    const struct {
        std::initializer_list<const char*> parts;
        const char* made;   // nullptr: does not fit
    } cases[] = {
        {{"B:", "\\", "ABCD"}, "B:\\ABCD"},   // 7 characters and the NUL: just fits
        {{"B:", "\\", "ABCDE"}, nullptr},
        {{""}, ""},
        {{"12345678"}, nullptr},
        {{"1234", "5678", "9"}, nullptr},
    };
    for (const auto& c : cases) {
        // Filling with 'x' removes the NUL of the round before. A join that does not fit must
        // therefore write its own terminator to read as empty.
        std::memset(&g, 'x', sizeof g);
        const bool fits = join_text(g.text, c.parts);
        EXPECT_EQ(fits, c.made != nullptr);
        EXPECT_STREQ(g.text, c.made ? c.made : "");
        EXPECT_EQ(std::string(g.guard, sizeof g.guard), std::string(8, 'x'));
    }
    // A data path of up to 73 characters takes any NAME.EXT; a longer one none.
    const std::string path73 = "C:\\" + std::string(70, 'P'), path74 = path73 + "Q";
    char full[FILE_PATH_BYTES];
    ASSERT_TRUE(data_file_path(full, path73.c_str(), "NAMEEIGH", ".EXT"));
    EXPECT_EQ(std::string(full), path73 + "\\NAMEEIGH.EXT");
    EXPECT_TRUE(data_file_path(full, path73.c_str(), "*", ".LYT"));
    EXPECT_EQ(std::string(full), path73 + "\\*.LYT");
    EXPECT_FALSE(data_file_path(full, path74.c_str(), "A", ".LYT"));
    EXPECT_STREQ(full, "");
    // The path is short here, so the refusal is due to the name alone: 9 + 4 = 13 characters,
    // where 8 + 4 = 12 is the longest form.
    EXPECT_FALSE(data_file_path(full, "B:", "NAMENINE9", ".EXT")) << "13 characters are no NAME.EXT";
    EXPECT_STREQ(full, "");
}

// The path check takes a data path of up to 73 characters, the longest whose
// list pattern "\*.EXT" fits its 80 bytes (a trailing backslash is dropped
// first), and refuses a longer one even when its folder exists.
TEST(DataPath, CheckTakesPathsUpToSeventyThreeCharacters) {
    start(5);
    std::string dir = "C:";
    for (int i = 0; i < 7; ++i) dir += "\\DEEPDIR" + std::to_string(i);   // 65 characters
    const struct {
        std::string path;
        int valid;
        std::string becomes;
    } cases[] = {
        {dir + "\\EEEEEE", -1, dir + "\\EEEEEE"},           // 72
        {dir + "\\EEEEEEE", -1, dir + "\\EEEEEEE"},         // 73
        {dir + "\\EEEEEEE\\", -1, dir + "\\EEEEEEE"},       // 74, a trailing backslash
        {dir + "\\EEEEEEEE", 0, dir + "\\EEEEEEEE"},        // 74
        {dir + "\\EEEEEEEE\\EEEE", 0, dir + "\\EEEEEEEE\\EEEE"},   // 79
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.size());
        std::string host = c.becomes.substr(3);
        for (char& ch : host)
            if (ch == '\\') ch = '/';
        // The folder is created for the refused cases too, so their refusal can only come from the
        // length. The name is taken from `becomes`, without "C:\" and with host slashes.
        std::filesystem::create_directories(scratch_dir() + "/" + host);
        char path[DATA_PATH_BYTES];
        // Confirms that even the path of 79 characters arrives whole, since join_text would
        // otherwise leave an empty string and the check would refuse that instead.
        ASSERT_TRUE(join_text(path, {c.path.c_str()}));
        EXPECT_EQ(check_data_path(path), c.valid);
        EXPECT_EQ(std::string(path), c.becomes);
    }
}

}  // namespace
