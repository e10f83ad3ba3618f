// Scenery on the layout picture: pictures from the libraries, paint and
// colour fill, run in this process on scripted input.
#include "g2/g2.h"
#include "harness.h"
#include "layrun/config/settings.h"
#include "layrun/editor/library.h"
#include "layrun/editor/paint.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"
#include "piclib/piclib.h"
#include "platform/dos_file.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using pixel_fn = std::function<int(int x, int y)>;

// One library record: the size code, then the pixels column by column, two a byte.
std::string record(int side, const pixel_fn& colour) {
    std::string r(1, static_cast<char>(side == 32 ? 1 : 0));
    for (int k = 0; k < side * side; k += 2) {
        int a = colour(k / side, k % side), b = colour((k + 1) / side, (k + 1) % side);
        r += static_cast<char>((a << 4) | b);
    }
    return r;
}

// Picture k of a test library: its column k in colour 1, so that a stamp
// tells which picture it was.
std::string column_picture(int k) {
    return record(32, [k](int x, int) { return x == k ? 1 : 0; });
}

std::string library_of(int count, const std::function<std::string(int)>& picture = column_picture) {
    std::string lib;
    for (int k = 0; k < count; ++k) lib += picture(k);
    return lib;
}

void start(const std::string& script, int mode, const std::map<std::string, std::string>& files = {},
           int pointing = 0, const std::vector<std::string>& args = {}) {
    release_plane_buffers();
    std::map<std::string, std::string> all = files;
    all["layrun.ini"] = settings_bytes(static_cast<uint8_t>(mode), static_cast<uint8_t>(pointing), 0, 4);
    start_machine(script, all, args);
    load_settings();
}

void show_picture() {
    setmode(display_mode);
    restore_display(layout.screen_image);
}

int lit_count(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += pixel(x, y) != 0;
    return n;
}

// The columns of the picture that hold any lit pixel, as "x x x".
std::string lit_columns() {
    std::string s;
    for (int x = 0; x < 320; ++x)
        if (lit_count(x, 0, x, 199)) s += (s.empty() ? "" : " ") + std::to_string(x);
    return s;
}

// ---------------------------------------------------------------- reading

TEST(PictureLibrary, RecordsOfBothSizesAndTheEndOfALibrary) {
    const std::string small = record(16, [](int x, int y) { return x == 0 && y == 0 ? 5 : x == 15 && y == 15 ? 6 : 0; });
    const std::string cut = column_picture(3).substr(0, 300);
    std::string bad_code = column_picture(3);
    bad_code[0] = 2;
    const struct {
        const char* what;
        std::string bytes;
        int pictures;
    } cases[] = {
        {"three of 32", library_of(3), 3},
        {"a 16 among 32s", column_picture(0) + small + column_picture(2), 3},
        {"cut short", column_picture(0) + cut, 1},
        {"a size code of 2", column_picture(0) + bad_code + column_picture(2), 1},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start("", 13, {{"LIB.PIC", c.bytes}});
        int f = dos_open("b:\\lib.pic", "rb");
        ASSERT_GE(f, 0);
        int n = 0;
        while (n < PICTURE_SLOTS && read_picture(n, f)) ++n;
        dos_close(f);
        EXPECT_EQ(n, c.pictures);
        if (std::string(c.what) == "a 16 among 32s") {
            // The small picture sits in the middle of its slot: its corners at (8, 8) and (23, 23).
            EXPECT_EQ(picture_set[1][8 * 32 + 8], 5);
            EXPECT_EQ(picture_set[1][23 * 32 + 23], 6);
            int lit = 0;
            for (uint8_t p : picture_set[1]) lit += p != 0;
            EXPECT_EQ(lit, 2);
            EXPECT_EQ(picture_set[2][2 * 32 + 7], 1) << "the record after it is read in step";
        }
    }
}

// ---------------------------------------------------------------- the gallery and stamping

TEST(LibraryTool, KeyboardChoosesAndStampsAtTheCursor) {
    // Space at the start (168, 73) chooses slot 6; Space stamps it there; Tab
    // back to the gallery, Right Down to slot 11 at (201, 106), stamp again after moving 8 left.
    start("key Space\nkey Space\nkey Tab\nkey Right\nkey Down\nkey Space\nkey 4\nkey Space\nkey Esc\n", 5,
          {{"TREESCGA.PIC", library_of(16)}});
    run_command([] { library_tool(0); });
    show_picture();
    EXPECT_EQ(lit_columns(), std::to_string(168 - 15 + 6) + " " + std::to_string(193 - 15 + 11));
    EXPECT_EQ(lit_count(159, 58, 159, 89), 32);
    EXPECT_EQ(lit_count(0, 0, 319, 57), 0) << "no gallery in the picture";
}

TEST(LibraryTool, GalleryCellsByKeyboardPosition) {
    const struct {
        const char* keys;
        int slot;
        int x;   // where the cursor stands when Space chooses, and stamps
    } cases[] = {
        {"", 6, 168},
        {"key Home\nkey Home\n", 0, 102},
        {"key PgDn\nkey PgDn\nkey PgDn\n", 15, 201},
        {"key Left\nkey Down\n", 9, 135},
        {"key Up\nkey Up\nkey Right\nkey Right\n", 3, 201},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        start(std::string(c.keys) + "key Space\nkey Space\nkey Esc\n", 5, {{"TREESCGA.PIC", library_of(16)}});
        run_command([] { library_tool(0); });
        show_picture();
        EXPECT_EQ(lit_columns(), std::to_string(c.x - 15 + c.slot));
    }
}

TEST(LibraryTool, MouseChoosesByPointerAndStampsWhereItClicks) {
    // The cell of slot 9 (row 2, column 1) at pixel (140, 110); then a stamp at (50, 60).
    start("mouse at 140 110\nmouse click left\nwait 50\nmouse at 50 60\nwait 50\nmouse click left\nwait 50\n"
          "mouse click right\nwait 200\n",
          5, {{"TREESCGA.PIC", library_of(16)}}, 1);
    run_command([] { library_tool(0); });
    show_picture();
    EXPECT_EQ(lit_columns(), std::to_string(50 - 15 + 9));
}

TEST(LibraryTool, StampsAreCutAtTheDrawingAreaAndTheTopOfTheScreen) {
    const auto solid = [](int) { return record(32, [](int, int) { return 2; }); };
    std::string to_300;
    for (int i = 0; i < 16; ++i) to_300 += "key 6\n";
    to_300 += "key Right\nkey Right\nkey Right\nkey Right\n";   // 168 + 132 = 300
    std::string to_5;
    for (int i = 0; i < 8; ++i) to_5 += "key 8\n";
    to_5 += "key Up\nkey Up\nkey Up\nkey Up\n";   // 73 - 68 = 5
    start("key Space\n" + to_300 + to_5 + "key Space\nkey Esc\n", 5, {{"TREESCGA.PIC", library_of(16, solid)}});
    run_command([] { library_tool(0); });
    show_picture();
    EXPECT_EQ(lit_count(285, 0, 311, 21), 27 * 22);   // x 285..311, y 0..21
    EXPECT_EQ(lit_count(312, 0, 319, 199), 0) << "never the status column";
    EXPECT_EQ(lit_count(0, 22, 319, 199), 0);
}

TEST(LibraryTool, PreviewsAndTheGalleryLeaveTheLayoutAsItWas) {
    for (int mode : {5, 13}) {
        SCOPED_TRACE(mode);
        // A layout picture to begin with; then into the gallery, to placement
        // without choosing (Esc), moves with the flashing preview, back to
        // the gallery and out without a stamp.
        // Then: a cell chosen away from the gallery's first cursor place, the
        // cursor moved off it, and out without a stamp (in EGA the gallery's
        // cursor once stayed in the picture copy there).
        const char* scripts[] = {
            "wait 100\nkey Esc\nwait 100\nkey 6\nwait 100\nkey 2\nwait 100\nkey Tab\nwait 100\nkey Esc\nkey Esc\n",
            "wait 100\nkey Left\nkey Space\nwait 100\nkey 6\nkey 6\nkey 6\nkey 6\nkey 6\nwait 100\nkey Esc\n",
        };
        for (const char* script : scripts) {
            start(script, mode,
                  {{mode == 13 ? "TREESEGA.PIC" : "TREESCGA.PIC",
                    library_of(16, [](int) { return record(32, [](int, int) { return 3; }); })}});
            setmode(display_mode);
            for (int x = 0; x < 312; x += 3) line(x, 0, x, 199, 1 + x % 3, 0xFFFF, 0, 1);
            save_display(layout.screen_image);
            const std::string before(reinterpret_cast<const char*>(layout.screen_image), SCREEN_IMAGE_BYTES);
            setmode(3);
            run_command([] { library_tool(0); });
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(layout.screen_image), SCREEN_IMAGE_BYTES), before) << script;
        }
    }
}

TEST(LibraryTool, FilesByModeAndTheMissingFileMessage) {
    const struct {
        int mode, entry;
        const char* file;
    } cases[] = {
        {5, 0, "TREESCGA.PIC"}, {13, 0, "TREESEGA.PIC"}, {13, 9, "LOCO2CGA.PIC"}, {5, 7, "STORECGA.PIC"},
        {13, 5, "MISCEGA.PIC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // With only the right file the gallery opens (a graphics dump is written).
        start("dump gallery.pix\nkey Esc\nkey Esc\n", c.mode, {{c.file, library_of(2)}});
        const int entry = c.entry;
        run_command([entry] { library_tool(entry); });
        EXPECT_FALSE(read_scratch_file("gallery.pix").empty());
    }
    start("dump missing.txt\nkey Space\n", 13, {{"TREESCGA.PIC", library_of(2)}});   // no EGA file
    run_command([] { library_tool(0); });
    std::string text = read_scratch_file("missing.txt");
    EXPECT_NE(text.find("  Picture files not found!"), std::string::npos);
    EXPECT_EQ(getmode(), 3);
}

// ---------------------------------------------------------------- paint

TEST(PaintTool, BrushStampAndTheThreeLineStyles) {
    // Brush c stamped at the start (164, 99); then with brush a, lines from
    // there: solid to the right, dotted down, sparse back to the left.
    start("key c\nkey Space\nkey Space\nkey a\nkey 6\nkey 6\nkey 6\nkey 6\nkey -\n"
          "key 2\nkey 2\nkey 2\nkey ;\nkey 4\nkey 4\nkey 4\nkey 4\nkey ]\nkey Esc\n",
          5);
    run_command(paint_tool);
    show_picture();
    EXPECT_EQ(lit_count(163, 98, 165, 100), 9) << "brush c: a 3 x 3 block";
    // The same lines drawn by the library's line walk on an empty screen.
    std::vector<int> painted;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 312; ++x) painted.push_back(pixel(x, y));
    setmode(5);
    draw_pattern(paint_brushes[2], 1, 164, 99, 0, 0);
    line(164, 99, 196, 99, 1, 65535, 0, 1);
    line(196, 99, 196, 123, 1, 21845, 0, 1);
    line(196, 123, 164, 123, 1, 32896, 0, 1);
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 312; ++x) wrong += painted[y * 312 + x] != pixel(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST(PaintTool, AtSignClearsBoxes) {
    // A picture all in colour 2; "@" at (164, 99) and at (180, 107) clears
    // the box between them, then "@" twice at (100, 50) clears one pixel.
    std::string to_100_50;
    for (int i = 0; i < 8; ++i) to_100_50 += "key 4\n";   // x 180 - 64 = 116
    for (int i = 0; i < 16; ++i) to_100_50 += "key Left\n";   // 100
    for (int i = 0; i < 7; ++i) to_100_50 += "key 8\n";       // y 107 - 56 = 51
    to_100_50 += "key Up\n";
    start("key @\nkey 6\nkey 6\nkey 2\nkey @\n" + to_100_50 + "key @\nkey @\nkey Esc\n", 13);
    setmode(13);
    for (int y = 0; y < 200; ++y) line(0, y, 311, y, 2, 0xFFFF, 0, 1);
    save_display(layout.screen_image);
    setmode(3);
    run_command(paint_tool);
    show_picture();
    EXPECT_EQ(lit_count(164, 99, 180, 107), 0);
    EXPECT_EQ(lit_count(163, 98, 181, 108), 19 * 11 - 17 * 9) << "only the box";
    EXPECT_EQ(pixel(100, 50), 0);
    EXPECT_EQ(lit_count(99, 49, 101, 51), 8);
}

TEST(PaintTool, LastPointCarriesOverToTheNextUse) {
    // First use: a stamp at (164 + 16, 99); second use: "-" at once draws from there.
    start("key 6\nkey 6\nkey Space\nkey Space\nkey Esc\nkey 4\nkey 4\nkey -\nkey Esc\n", 5);
    run_command(paint_tool);
    EXPECT_EQ(paint_last[0], 180);
    run_command(paint_tool);
    show_picture();
    EXPECT_EQ(lit_count(148, 99, 180, 99), 33) << "a line from (180, 99) to the cursor at (148, 99)";
}

TEST(PaintTool, MousePenNeverTouchesTheStatusColumn) {
    // Brush g, the pen down at (300, 100), then the pointer across the column.
    start("key g\nwait 200\nmouse at 300 100\nmouse click left\nwait 200\ndump down.pix\n"
          "mouse at 306 110\nmouse at 312 120\nmouse at 319 130\nwait 100\ndump moved.pix\nwait 300\nmouse click right\nwait 400\n",
          5, {}, 1);
    run_command(paint_tool);
    auto column = [](const std::string& pix) {
        std::string c;
        for (size_t row = 0; row + 321 <= pix.size(); row += 321) c += pix.substr(row + 312, 8);
        return c;
    };
    const std::string down = read_scratch_file("down.pix"), moved = read_scratch_file("moved.pix");
    ASSERT_EQ(down.size(), 200u * 321u);
    EXPECT_EQ(column(moved), column(down));
    EXPECT_EQ(moved[120 * 321 + 311], '1') << "the brush reached the last column of the drawing area";
    EXPECT_EQ(moved[110 * 321 + 306], '1');
}

// A mouse command acts where the click was, though the hand moves on at
// once; a click held longer than the tool's pause turns the pen once.
TEST(PaintTool, MouseActsAtTheClickAndOnceAClick) {
    const struct {
        const char* what;
        std::string script;
        int colour;       // paint_colour at the end
        int x, y, seen;   // a pixel and its colour
    } cases[] = {
        {"a swatch clicked, the pointer gone 20 ms later", "mouse at 316 28\nmouse click left\nmouse at 60 45\nwait 300\n",
         3, 60, 45, 0},
        {"the pen put down by a click held 270 ms paints on",
         "mouse at 60 45\nmouse down left\nwait 250\nmouse up left\nwait 100\nmouse at 80 45\nwait 300\n", 1, 80, 45, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start("wait 200\n" + c.script + "mouse click right\nwait 300\n", 5, {}, 1);
        run_command(paint_tool);
        EXPECT_EQ(paint_colour, c.colour);
        show_picture();
        EXPECT_EQ(pixel(c.x, c.y), c.seen);
    }
}

// ---------------------------------------------------------------- fill

TEST(FillTool, WalksTheCursorColumnNotTheWholeRegion) {
    start("", 5);
    setmode(5);
    // A closed rectangle x 50..90, y 40..80.
    line(50, 40, 90, 40, 1, 0xFFFF, 0, 1);
    line(50, 80, 90, 80, 1, 0xFFFF, 0, 1);
    line(50, 40, 50, 80, 1, 0xFFFF, 0, 1);
    line(90, 40, 90, 80, 1, 0xFFFF, 0, 1);
    fill_at(70, 60, 2);
    EXPECT_EQ(lit_count(51, 41, 89, 79), 39 * 39);
    for (int y = 41; y <= 79; ++y) EXPECT_EQ(pixel(51, y), 2);
    EXPECT_EQ(lit_count(0, 0, 49, 199), 0) << "nothing outside";

    // A U: two arms x 150..160 and 180..190 over a bar y 120..130, outlined.
    setmode(5);
    auto box = [](int x0, int y0, int x1, int y1) {
        line(x0, y0, x1, y0, 1, 0xFFFF, 0, 1);
        line(x0, y1, x1, y1, 1, 0xFFFF, 0, 1);
        line(x0, y0, x0, y1, 1, 0xFFFF, 0, 1);
        line(x1, y0, x1, y1, 1, 0xFFFF, 0, 1);
    };
    box(149, 99, 191, 131);   // the outline of the whole U
    line(161, 99, 161, 119, 1, 0xFFFF, 0, 1);   // the gap between the arms
    line(179, 99, 179, 119, 1, 0xFFFF, 0, 1);
    line(161, 119, 179, 119, 1, 0xFFFF, 0, 1);
    for (int y = 100; y < 119; ++y) line(162, y, 178, y, 1, 0xFFFF, 0, 1);
    fill_at(155, 105, 3);
    EXPECT_EQ(pixel(155, 100), 3) << "the left arm";
    EXPECT_EQ(pixel(185, 125), 3) << "the bar, reached from the left arm's column";
    EXPECT_EQ(pixel(185, 105), 0) << "the right arm above the bar stays";

    // The fill colour is the colour found: nothing changes.
    std::string before(reinterpret_cast<const char*>(video_cga_memory()), CGA_BYTES);
    fill_at(10, 10, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(video_cga_memory()), CGA_BYTES), before);
}

TEST(FillTool, SwatchChoosesTheColourAndSpaceFills) {
    // To swatch 1 in the status column (x 316, y 11), then back into an empty
    // picture to fill it all.
    std::string keys;
    for (int i = 0; i < 19; ++i) keys += "key 6\n";   // x 164 + 152 = 316
    keys += "key 8\nkey 8\nkey 8\nkey 8\nkey 8\nkey 8\nkey 8\nkey 8\nkey 8\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\n"
            "key Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\n";   // y 99 - 72 - 16 = 11
    keys += "key Space\nkey 4\nkey 4\nkey Space\nkey Esc\n";
    start(keys, 5);
    run_command(fill_tool);
    show_picture();
    EXPECT_EQ(pixel(0, 0), 1) << "swatch 1 at y 11: colour 1";
    EXPECT_EQ(lit_count(0, 0, 311, 199), 312 * 200);
}

}  // namespace
