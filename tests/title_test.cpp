// The title picture and the icon that the build makes with mktitle from
// samples/title.txt: the file layrun reads, what it shows, where the source
// puts the prompt, and sources that mktitle refuses.
#include "g2/g2.h"
#include "harness.h"
#include "layrun/config/settings.h"
#include "layrun/files/layout_file.h"
#include "layrun/screen/fonts.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"
#include "platform/palette.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Decodes the built title file into a table of 200 rows of 320 colours and compares it with the
// screen after an in-process read, the prompt's glyphs, the icon's pixels and the dumps of full
// layrun runs. The places of the prompt and the icon are parsed from the title source, so the
// tests follow when they move there. The mktitle tests run the tool through the shell on small
// sources and judge it by exit status, message and output files. start_machine fills the scratch
// folder, so it has to come before each mktitle command and before load_settings.
const std::string title_dir = LAYRUN_TITLE_DIR;

using picture = std::array<std::array<int, 320>, 200>;

// The picture of an image file: line i is screen row 2i for the first 100
// lines and row 2(i - 100) + 1 after; two pixels a byte, the left one high.
picture image_pixels(const std::string& file) {
    picture p{};
    for (int i = 0; i < 200; ++i) {
        // The even screen rows come first, then the odd ones: i = 99 gives row 198, i = 100 gives
        // row 1 and i = 199 gives row 199.
        const int y = i < 100 ? 2 * i : 2 * (i - 100) + 1;
        for (int m = 0; m < 160; ++m) {
            // One byte stands before the header, hence the 1. The index is not checked, so the
            // string must hold all 200 lines of 160 bytes after the header. The cast keeps a byte
            // of 0x80 or more from turning negative where char is signed, which would spoil the
            // left pixel's colour.
            const auto b = static_cast<unsigned char>(file[static_cast<size_t>(1 + FILE_HEADER_BYTES + 160 * i + m)]);
            // A byte 0x3C at m = 10 gives colour 3 at x = 20 and colour 12 at x = 21.
            p[y][2 * m] = b >> 4;
            p[y][2 * m + 1] = b & 15;
        }
    }
    return p;
}

// The file is read on the first call only; the reference stays valid for later tests because the
// string is static.
const std::string& title_file() {
    static const std::string bytes = host_bytes(title_dir + "/layrun.ttl");
    return bytes;
}

// The words of the first line of the title source that starts with `first`
// and ends with `ending`; empty when there is none.
std::vector<std::string> source_directive(const std::string& first, const std::string& ending = "") {
    std::istringstream in(host_bytes(LAYRUN_TITLE_SOURCE));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        // The ending is compared with the raw line, not with the words, so a trailing blank in the
        // source prevents a match. The size test comes first because the subtraction after it
        // would wrap round on a line shorter than the ending. An empty ending matches any line.
        if (!w.empty() && w[0] == first && line.size() >= ending.size() &&
            line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
            return w;
    }
    return {};
}

// ---------------------------------------------------------------- the built file

// One file for both display modes: drawn in EGA colours, which CGA shows
// modulo 4. A title written in colours 0..3 only would show on EGA as blue,
// green and cyan; one whose CGA colours are not all used would lose a part
// of the design in CGA.
TEST(TitlePicture, BuiltFileIsAnEgaPictureThatShowsInAllCgaColours) {
    const std::string& file = title_file();
    ASSERT_EQ(file.size(), static_cast<size_t>(IMAGE_FILE_BYTES));
    EXPECT_EQ(file[0], 0);
    const picture p = image_pixels(file);
    int cga[4] = {0, 0, 0, 0}, lit = 0, above_cga = 0, in_status_column = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // Colours are counted as CGA shows them: 9 counts as 1, 14 as 2 and 15 as 3, while 12
            // counts as 0 although it is lit.
            ++cga[p[y][x] & 3];
            lit += p[y][x] != 0;
            above_cga += p[y][x] > 3;
            if (x >= 312 && p[y][x] != 0) ++in_status_column;
        }
    // Colour 0 is left out because the unlit pixels fall into it too, so its count would say
    // nothing of the design.
    for (int c = 1; c <= 3; ++c) EXPECT_GT(cga[c], 200) << "CGA colour " << c;
    EXPECT_GT(above_cga, lit / 2) << "most of the picture is in colours that EGA has and CGA has not";
    EXPECT_EQ(in_status_column, 0) << "x 312..319 is layrun's status column";
}

TEST(TitlePicture, ReadsAndShowsInBothDisplayModes) {
    const picture want = image_pixels(title_file());
    for (int mode : {5, 13}) {
        SCOPED_TRACE(mode);
        release_plane_buffers();
        // The display mode travels through layrun.ini: settings_bytes writes it, load_settings
        // reads it, and the assertion on display_mode proves that it arrived before anything is
        // drawn.
        start_machine("", {{"layrun.ttl", title_file()},
                           {"layrun.ini", settings_bytes(static_cast<uint8_t>(mode), 0, 0, 4)}});
        load_settings();
        ASSERT_EQ(display_mode, mode);
        // Here -1 means that the picture was read, not that it failed.
        ASSERT_EQ(read_image_file(title_file_name, layout.screen_image), -1);
        setmode(display_mode);
        restore_display(layout.screen_image);
        // CGA shows each colour modulo 4.
        const int shown = mode == 13 ? 15 : 3;
        // Mismatches are counted and checked once, so that a wrong picture gives one failure and
        // not up to 64000.
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (pixel(x, y) != (want[y][x] & shown)) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TitlePicture, PromptShowsWhereTheSourcePutsIt) {
    // Split at blanks, the line gives `text`, `small`, X, Y, COLOUR and the three words of the
    // prompt, eight in all, so the numbers are w[2] to w[4].
    const std::vector<std::string> w = source_directive("text", "Press any key");
    ASSERT_EQ(w.size(), 8u) << "the source's line `text small X Y COLOUR Press any key`";
    ASSERT_EQ(w[1], "small");
    const int x0 = std::stoi(w[2]), y0 = std::stoi(w[3]), colour = std::stoi(w[4]);
    const picture p = image_pixels(title_file());
    const std::string prompt = "Press any key";
    int lit = 0, wrong = 0;
    for (size_t k = 0; k < prompt.size(); ++k) {
        // The font starts at the blank, character 32, with 8 bytes a glyph: 'P' is 80, so its rows
        // begin at byte 48 * 8 = 384.
        const uint8_t* glyph = small_font + (prompt[k] - 32) * 8;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 5; ++c) {
                // Characters stand 5 pixels apart, so the 13 of the prompt cover a box 65 pixels
                // wide and 8 high from (x0, y0).
                const int at = p[y0 + r][x0 + 5 * static_cast<int>(k) + c];
                const bool on = glyph[r] & (0x80 >> c);
                lit += on;
                // The test works both ways: a glyph pixel must have the prompt's colour, and a
                // pixel beside the glyph must not. Any other colour may lie behind the letters.
                if (on != (at == colour)) ++wrong;
            }
    }
    // Counts the font's pixels, not the picture's. Without it, blank glyphs over an area free of
    // the prompt's colour would pass.
    EXPECT_GT(lit, 50);
    EXPECT_EQ(wrong, 0);
}

// An icon file as RGBA rows; empty when it is not a PNG of `side` x `side`.
std::vector<uint8_t> read_icon(const std::string& path, unsigned side = 64) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    if (image.width != side || image.height != side) {
        // After a successful begin, libpng holds memory until the read is finished or freed. This
        // path never reaches the finishing call, so it must free the image itself.
        png_image_free(&image);
        return {};
    }
    // The begin call filled in the file's own format; replacing it asks libpng to convert to four
    // bytes a pixel. It has to happen before PNG_IMAGE_SIZE, which computes the buffer size from
    // the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
    return rgba;
}

TEST(TitlePicture, IconIsTheSourcesSquareInCgaColours) {
    const std::vector<std::string> w = source_directive("icon");
    ASSERT_EQ(w.size(), 4u);
    const int x0 = std::stoi(w[1]), y0 = std::stoi(w[2]), size = std::stoi(w[3]);
    const std::vector<uint8_t> rgba = read_icon(title_dir + "/layrun.png");
    ASSERT_EQ(rgba.size(), 64u * 64u * 4u);
    const picture p = image_pixels(title_file());
    int wrong = 0, transparent = 0, coloured = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* px = &rgba[static_cast<size_t>((y * 64 + x) * 4)];
            // Transparent pixels have no colour to compare. Any other alpha must be 255, so a
            // half-transparent edge counts as wrong below.
            if (px[3] == 0) {
                ++transparent;
                continue;
            }
            // Each icon pixel takes the nearest source pixel to its upper left. With size 128, x =
            // 10 reads column x0 + 20; with size 16, x = 7 reads column x0 + 1. Multiplying before
            // dividing keeps the fraction from being lost early.
            const int colour = p[y0 + y * size / 64][x0 + x * size / 64];
            const uint32_t rgb = (static_cast<uint32_t>(px[0]) << 16) | (px[1] << 8) | px[2];
            if (px[3] != 255 || rgb != cga_mode5_colours[colour & 3]) ++wrong;
            // Counts the picture's own colour before the reduction to CGA, so a 12 counts here
            // although the icon shows it as colour 0.
            coloured += colour != 0;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(coloured, 400) << "the engine and its track fill the icon";
    EXPECT_GT(transparent, 0) << "the rounded corners";
    EXPECT_EQ(rgba[3], 0) << "the top left corner is transparent";
    EXPECT_EQ(rgba[(32 * 64 + 32) * 4 + 3], 255) << "the middle is not";
}

// The web page's icons are the icon, each of its pixels a square.
TEST(TitlePicture, WebIconsAreTheIconEnlarged) {
    const std::vector<uint8_t> icon = read_icon(title_dir + "/layrun.png");
    ASSERT_EQ(icon.size(), 64u * 64u * 4u);
    for (unsigned n : {3u, 8u}) {
        // The sides are 192 and 512. Dividing by n leads back to the icon: at n = 3 the columns
        // 189 to 191 all come from column 63, alpha included.
        const unsigned side = 64 * n;
        SCOPED_TRACE(side);
        const std::vector<uint8_t> big = read_icon(title_dir + "/layrun-" + std::to_string(side) + ".png", side);
        ASSERT_EQ(big.size(), side * side * 4u);
        int wrong = 0;
        for (unsigned y = 0; y < side; ++y)
            for (unsigned x = 0; x < side; ++x)
                for (unsigned k = 0; k < 4; ++k)
                    wrong += big[(y * side + x) * 4 + k] != icon[((y / n) * 64 + x / n) * 4 + k];
        EXPECT_EQ(wrong, 0);
    }
}

// ---------------------------------------------------------------- mktitle

struct mktitle_run {
    int status = -1;
    std::string err;
    std::string out;   // the output folder
};

// Runs mktitle on `source` in a scratch folder, with the built libraries.
mktitle_run run_mktitle(const std::string& source) {
    // The script is empty because only the scratch folder is wanted here. The output folder is not
    // created, since the test of broken sources takes its presence as a sign that something was
    // written.
    start_machine("", {{"title.txt", source}});
    mktitle_run r;
    r.out = scratch_dir() + "/out";
    // The cd lets the source be named plainly as title.txt, which is how the expected messages
    // begin, and puts stderr.txt in the scratch folder where read_scratch_file finds it.
    const std::string cmd = "cd '" + scratch_dir() + "' && '" LAYRUN_MKTITLE "' title.txt '" LAYRUN_PICTURES "' '" +
                            r.out + "' 2> stderr.txt";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, in which exit code 1 is not the number 1, so it has to be
    // unpacked. An end without an exit code becomes -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = read_scratch_file("stderr.txt");
    return r;
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(Mktitle, DrawsASmallSourceIntoBothFiles) {
    // The second engine stands 50 pixels right of the first, so the same three points are probed
    // at x + 50 to show the colours after `as`. Four track pieces of 8 pixels run from x = 100 to
    // 131, and the art rows are 2 pixels high, so the second starts at y = 102.
    const mktitle_run r = run_mktitle(
        "# a corner and a locomotive\n"
        "fill 0 0 9 9 3\n"
        "\n"
        "fill 100 50 103 53 2\n"
        "picture loco1cga.pic 1 100 50 1\n"
        "track 100 82 4 1\n"
        "art 200 100 2\n"
        "1.2\n"
        "..3\n"
        "end\n"
        "# the EGA colours\n"
        "fill 20 0 21 1 12\n"
        "picture loco1cga.pic 1 150 50 1 as 9 14 15\n"
        "track 100 120 2 1 rails 13 sleepers 6\n"
        "art 240 100 1\n"
        "aC\n"
        "end\n"
        "icon 0 0 16\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = host_bytes(r.out + "/layrun.ttl");
    ASSERT_EQ(file.size(), static_cast<size_t>(IMAGE_FILE_BYTES));
    const picture p = image_pixels(file);
    const struct {
        int x, y, colour;
    } cases[] = {
        {0, 0, 3},   {9, 9, 3},     {10, 9, 0},    {9, 10, 0},     // the fill, corners included
        {115, 61, 3}, {111, 61, 1}, {109, 61, 2},                  // the engine: row 11 of steam_engine_east
        {100, 50, 2}, {103, 53, 2},                                 // its colour 0 leaves the fill
        {100, 84, 1}, {131, 84, 1}, {100, 87, 1}, {100, 85, 0},     // the rails, rows 2 and 5
        {200, 100, 1}, {201, 101, 1}, {202, 100, 0}, {204, 100, 2}, // art at scale 2; `.` leaves 0
        {204, 102, 3}, {200, 102, 0},
        {21, 1, 12},                                                // a fill in an EGA colour
        {165, 61, 15}, {161, 61, 9}, {159, 61, 14},                 // the engine's colours 3, 1, 2 `as` others
        {100, 122, 13}, {101, 121, 6}, {101, 122, 13}, {101, 123, 6}, // rails over sleepers, both chosen
        {240, 100, 10}, {241, 100, 12},                             // art in EGA colours, either case
    };
    for (const auto& c : cases) EXPECT_EQ(p[c.y][c.x], c.colour) << c.x << "," << c.y;
    // read_icon returns nothing for a file of another size, so the byte count also proves the
    // sides.
    EXPECT_EQ(read_icon(r.out + "/layrun.png").size(), 64u * 64u * 4u);
    EXPECT_EQ(read_icon(r.out + "/layrun-512.png", 512).size(), 512u * 512u * 4u);
}

TEST(Mktitle, BrokenSourcesAreRefusedAndWriteNothing) {
    // A valid icon line completes the sources, so that the fault named in the case is the one
    // refused and not a missing icon.
    const std::string icon = "icon 0 0 64\n";
    const struct {
        const char* what;
        std::string source;
        const char* where;   // the start of the message
    } cases[] = {
        {"a picture the library does not have", "fill 0 0 5 5 1\npicture loco1cga.pic 40 0 0 1\n" + icon,
         "title.txt:2: "},
        {"a library that is not there", "picture nosuch.pic 1 0 0 1\n" + icon, "title.txt:1: "},
        {"an EGA library", "picture treesega.pic 1 0 0 1\n" + icon, "title.txt:1: "},
        {"an unknown directive", "fill 0 0 5 5 1\n\ncircle 10 10 5 2\n" + icon, "title.txt:3: "},
        {"a word that is not a number", "fill 0 0 five 5 1\n" + icon, "title.txt:1: "},
        {"a colour above 15", "frame 0 0 5 5 16\n" + icon, "title.txt:1: "},
        {"an art character", "art 0 0 1\n123\n1x3\nend\n" + icon, "title.txt:3: "},
        {"a picture colour that CGA shows as another", "picture loco1cga.pic 1 0 0 1 as 9 14 12\n" + icon,
         "title.txt:1: "},
        {"a picture with two colours only", "picture loco1cga.pic 1 0 0 1 as 9 14\n" + icon, "title.txt:1: "},
        {"a track option given twice", "track 0 0 2 1 rails 9 rails 5\n" + icon, "title.txt:1: "},
        {"a track option without its colour", "track 0 0 2 1 sleepers\n" + icon, "title.txt:1: "},
        {"art without its end", icon + "art 0 0 1\n123\n", "title.txt:2: "},
        {"into the status column", "fill 300 0 312 5 1\n" + icon, "title.txt:1: "},
        {"off the screen", "track 280 196 2 1\n" + icon, "title.txt:1: "},
        {"no icon", "fill 0 0 5 5 1\n", "title.txt:1: "},
        {"two icons", icon + icon, "title.txt:2: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const mktitle_run r = run_mktitle(c.source);
        EXPECT_EQ(r.status, 1);
        // rfind with position 0 looks only at the start of the text, so the message must begin
        // with the file and line.
        EXPECT_EQ(r.err.rfind(c.where, 0), 0u) << r.err;
        EXPECT_FALSE(exists(r.out)) << "nothing is written";
    }
}

TEST(Mktitle, OutputThatCannotBeWrittenFails) {
    const struct {
        const char* what;
        const char* in_the_way;   // a file that the scratch folder holds
        const char* out;
    } cases[] = {
        {"the folder is a file", "out", "out/sub"},
        {"a folder where the title goes", "out/layrun.ttl/keep", "out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The source is valid, so exit status 1 can only come from the output. In the second case
        // the file `keep` makes layrun.ttl a folder, which cannot be opened for writing as a file.
        start_machine("", {{"title.txt", "fill 0 0 5 5 1\nicon 0 0 16\n"}, {c.in_the_way, "in the way"}});
        const std::string cmd = "cd '" + scratch_dir() + "' && '" LAYRUN_MKTITLE "' title.txt '" LAYRUN_PICTURES
                                "' " + c.out + " 2> stderr.txt";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(read_scratch_file("stderr.txt").find("cannot"), std::string::npos);
        for (const char* icon : {"layrun.png", "layrun-192.png", "layrun-512.png"})
            EXPECT_FALSE(exists(scratch_dir() + "/out/" + icon)) << icon << ": no icon without its title";
    }
}

// ---------------------------------------------------------------- layrun

TEST(TitleOnStart, LayrunShowsTheBuiltTitleInBothModes) {
    const picture want = image_pixels(title_file());
    // File > Quit, from the menu bar.
    std::string quit = "key Right\nkey Down\n";
    for (int i = 0; i < 5; ++i) quit += "key Down\n";
    quit += "key Enter\n";
    for (int mode : {5, 13}) {
        SCOPED_TRACE(mode);
        const run_result r = run_layrun("dump title.pix\nkey Space\n" + quit,
                                        {{"layrun.ttl", title_file()},
                                         {"layrun.ini", settings_bytes(static_cast<uint8_t>(mode), 0, 0, 4)}});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string pix = r.file("title.pix");
        // Each dump row is 320 hex digits and a line end, so pixel (x, y) is at 321 * y + x: (5,
        // 2) is at 647. Colour 12 is expected as `c` in mode 13 and as `0` in mode 5.
        ASSERT_EQ(pix.size(), 200u * 321u);
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (pix[static_cast<size_t>(321 * y + x)] != "0123456789abcdef"[want[y][x] & (mode == 13 ? 15 : 3)])
                    ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
