// Pixels, lines and patterns in both graphics modes, and layrun's EGA picture copy.
#include "g2/g2.h"
#include "harness.h"
#include "layrun/config/settings.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

namespace {

using points = std::set<std::pair<int, int>>;

// The pixels of the screen that are not colour 0.
points lit_pixels() {
    // Goes through read_point, so in mode 13 the set shows the picture copy in layout.screen_image
    // and not the screen itself; pixel is the call that looks at the screen.
    points p;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (read_point(x, y)) p.insert({x, y});
    return p;
}

// Runs every TEST_P once per mode. The parameter is stored after load_settings so that it has the
// last word on display_mode, and mode 13 gets its plane buffers before setmode. TearDown releases
// them in both modes.
struct Graphics : ::testing::TestWithParam<int> {
    void SetUp() override {
        start_machine("");
        load_settings();
        display_mode = static_cast<uint8_t>(GetParam());
        if (display_mode == 13) allocate_plane_buffers();
        setmode(display_mode);
    }
    void TearDown() override { release_plane_buffers(); }
};

// 1 xor 3 is 2, and 2 xor 3 is 1 again. Both readers are checked at each step because in mode 13
// they look at different stores.
TEST_P(Graphics, ExclusiveOrTwiceRestoresThePixel) {
    point(10, 11, 1, 0);
    point(10, 11, 3, XOR_MODE);
    EXPECT_EQ(read_point(10, 11), 2);
    EXPECT_EQ(pixel(10, 11), 2);
    point(10, 11, 3, XOR_MODE);
    EXPECT_EQ(read_point(10, 11), 1);
    EXPECT_EQ(pixel(10, 11), 1);
}

TEST_P(Graphics, NothingOutsideTheScreenIsWrittenOrRead) {
    uint8_t before[SCREEN_IMAGE_BYTES];
    std::memcpy(before, layout.screen_image, sizeof before);
    // The first pair fixes the element type, so the rest can be bare braces. By the CGA address
    // formula, x = 320 in row 5 would fall on the first byte of row 7, so an unchecked write would
    // light a pixel elsewhere.
    for (auto [x, y] : {std::pair{-1, 0}, {320, 5}, {5, -1}, {5, 200}, {-2, 201}}) {
        point(x, y, 3, 0);
        EXPECT_EQ(read_point(x, y), 0);
    }
    EXPECT_TRUE(lit_pixels().empty());
    // Compares the whole image buffer, whatever read_point looks at in the current mode.
    EXPECT_EQ(std::memcmp(before, layout.screen_image, sizeof before), 0);
}

TEST_P(Graphics, LineWalkAndStyles) {
    struct {
        int x1, y1, x2, y2;
        // Bit x of the style decides point x in the flat cases: 32896 (0x8080) has bits 7 and 15
        // set and lights x = 7 and 15. The end point is expected regardless: 21845 (0x5555) has
        // only even bits, yet x = 15 is lit.
        unsigned style;
        // With 0 the starting point is left out, so a line from (5, 5) to itself draws nothing;
        // with 1 it draws that one point.
        int first_on;
        points want;
    } cases[] = {
        {10, 10, 15, 13, 65535, 1, {{10, 10}, {11, 11}, {12, 11}, {13, 12}, {14, 12}, {15, 13}}},
        {10, 10, 15, 13, 65535, 0, {{11, 11}, {12, 11}, {13, 12}, {14, 12}, {15, 13}}},
        {0, 0, 15, 0, 32896, 0, {{7, 0}, {15, 0}}},
        {0, 0, 15, 0, 21845, 0, {{2, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}, {12, 0}, {14, 0}, {15, 0}}},
        {5, 5, 5, 5, 65535, 0, {}},
        {5, 5, 5, 5, 65535, 1, {{5, 5}}},
    };
    for (const auto& c : cases) {
        setmode(display_mode);
        // setmode clears the screen but not the mode 13 copy, which lit_pixels reads. Without this
        // the points of the previous case would still be counted.
        if (display_mode == 13) std::memset(layout.screen_image, 0, sizeof layout.screen_image);
        line(c.x1, c.y1, c.x2, c.y2, 1, c.style, 0, c.first_on);
        EXPECT_EQ(lit_pixels(), c.want) << c.x1 << "," << c.y1 << " style " << c.style;
    }
    for (unsigned style : {65535u, 15u, 0u}) {  // all draw every point; 0 is solid
        setmode(display_mode);
        if (display_mode == 13) std::memset(layout.screen_image, 0, sizeof layout.screen_image);
        // Read as a bit mask, 15 would leave gaps from x = 4 on. first_on is 0, so the wanted
        // points begin at x = 1.
        line(0, 0, 15, 0, 1, style, 0, 0);
        points want;
        for (int x = 1; x <= 15; ++x) want.insert({x, 0});
        EXPECT_EQ(lit_pixels(), want) << "style " << style;
    }
}

TEST_P(Graphics, PatternClipsAtTheEdgeAndHonoursZeroOn) {
    const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The 8 by 8 pattern is placed with its column 4, row 3 on the given point. At (0, 0) it would
    // span x -4..3 and y -3..4, and the negative part is cut off.
    draw_pattern(solid, 1, 0, 0, 0, 0);
    points want;
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 3; ++x) want.insert({x, y});
    EXPECT_EQ(lit_pixels(), want);  // pattern columns 4..7 and rows 3..7 only

    // 0x08 is column 4 counted from the top bit, and it stands in row 3, so the single dot lands
    // exactly on the point passed to draw_pattern.
    const uint8_t dot[8] = {0, 0, 0, 0x08, 0, 0, 0, 0};
    point(101, 50, 2, 0);
    draw_pattern(dot, 3, 100, 50, 0, 0);
    EXPECT_EQ(read_point(101, 50), 2);  // clear bits leave the screen
    draw_pattern(dot, 3, 100, 50, 0, 1);
    EXPECT_EQ(read_point(101, 50), 0);  // clear bits become colour 0
    EXPECT_EQ(read_point(100, 50), 3);
}

TEST_P(Graphics, DrawingAreaExcludesTheStatusColumn) {
    const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Centred on x = 312 the pattern would cover 308..315, so the area limit has to cut it after
    // 311.
    draw_pattern_area(solid, 1, 312, 100, 0, 1);
    for (const auto& p : lit_pixels()) EXPECT_LT(p.first, 312);
    EXPECT_EQ(read_point(311, 100), 1);
    // These two cover x 312..319, in rows 0..4 and 97..101, which gives clear_status_column
    // something to erase and leaves row 0 something to keep.
    draw_pattern(solid, 1, 316, 0, 0, 1);
    draw_pattern(solid, 1, 316, 100, 0, 1);
    clear_status_column();
    EXPECT_EQ(read_point(312, 0), 1);  // row 0 is not touched
    for (int y = 1; y < 200; ++y)
        for (int x = 312; x < 320; ++x) ASSERT_EQ(read_point(x, y), 0) << x << "," << y;
}

TEST_P(Graphics, SaveAndRestoreGiveBackThePicture) {
    point(3, 4, 2, 0);
    point(300, 199, 1, 0);
    // A bank holds 100 rows of 80 bytes, 8000 in all, and the second starts at 8192. Byte 8000 is
    // therefore never displayed, but must survive the round trip.
    if (display_mode == 5) video_cga_memory()[8000] = 0x5A;  // a hidden byte after the first bank
    save_display(layout.screen_image);
    setmode(3);
    // If this call did store something, it would overwrite the picture saved above and the restore
    // below would fail.
    save_display(layout.screen_image);  // in text mode nothing is saved
    setmode(display_mode);
    // pixel is needed here: in mode 13 read_point would still find the point in the copy.
    EXPECT_EQ(pixel(3, 4), 0);  // the mode switch cleared the screen
    restore_display(layout.screen_image);
    EXPECT_EQ(pixel(3, 4), 2);
    EXPECT_EQ(pixel(300, 199), 1);
    if (display_mode == 5) {
        EXPECT_EQ(video_cga_memory()[8000], 0x5A);
    }
}

std::string mode_name(const ::testing::TestParamInfo<int>& p) { return p.param == 5 ? "CGA" : "EGA"; }
INSTANTIATE_TEST_SUITE_P(BothModes, Graphics, ::testing::Values(5, 13), mode_name);

TEST(EgaPictureCopy, ReadPointReadsTheCopyNotTheScreen) {
    start_machine("");
    load_settings();
    display_mode = 13;
    allocate_plane_buffers();
    setmode(13);
    point(20, 21, 9, 0);
    // point wrote 9 to both the copy and the screen; this changes the screen alone, so the two
    // readers must now disagree. In the copy, (20, 21) is byte 1600 + 10 + 16000, high half, hence
    // 0x90.
    point_direct(20, 21, 4, 0);
    EXPECT_EQ(read_point(20, 21), 9);
    EXPECT_EQ(pixel(20, 21), 4);
    // Pixel (x, y) lives at (y / 2) * 160 + x / 2 (+ 16000 for odd rows), even x high.
    EXPECT_EQ(layout.screen_image[10 * 160 + 10 + 16000], 0x90);
    release_plane_buffers();
}

TEST(EgaPictureCopy, BuildPlanesFromThePicture) {
    start_machine("");
    load_settings();
    display_mode = 13;
    allocate_plane_buffers();
    build_planes();
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < PLANE_BUFFER_BYTES; ++i) ASSERT_EQ(plane_buffers[p][i], 0);
    setmode(13);
    point(9, 1, 9, 0);
    build_planes();
    // A plane row is 40 bytes, so (9, 1) is in byte 40 + 1, at bit 7 - 1 = 6, value 64. Colour 9
    // is binary 1001, which sets planes 0 and 3 only.
    EXPECT_EQ(plane_buffers[0][41], 64);
    EXPECT_EQ(plane_buffers[1][41], 0);
    EXPECT_EQ(plane_buffers[2][41], 0);
    EXPECT_EQ(plane_buffers[3][41], 64);
    setmode(3);
    setmode(13);
    restore_display(layout.screen_image);
    EXPECT_EQ(pixel(9, 1), 9);
    release_plane_buffers();
}

TEST(CgaPixels, OnlyTheLowTwoBitsOfAColourCount) {
    start_machine("");
    load_settings();
    display_mode = 5;
    setmode(5);
    // 6 is binary 110; its low two bits give 2.
    point_c(5, 5, 6, 0);
    EXPECT_EQ(read_point_c(5, 5), 2);
    // Pixel (x, y) is at (y / 2) * 80 + x / 4 (+ 8192 for odd rows), leftmost in the top bits.
    point_c(4, 3, 3, 0);
    // (4, 3) is the leftmost pixel of byte 1 in the second row of the odd bank, and colour 3 fills
    // its top two bits.
    EXPECT_EQ(video_cga_memory()[80 + 1 + 8192], 0xC0);
}

}  // namespace

namespace {

TEST(PictureWindow, SaveRestoreAndClip) {
    for (int mode : {0, 1}) {
        start_machine("");
        // Static because graphics_mode keeps this address after the block ends.
        static const uint8_t tools_mode = 13;
        graphics_mode = &tools_mode;
        shadow_image = nullptr;  // the tools' flavour: BIOS pixel services
        drawmode = mode;
        setmode(13);
        // The window is 16 by 16 at (68, 93) for drawmode 0 and 32 by 32 at (60, 85) for drawmode
        // 1.
        int left = 68 - 8 * mode, top = 93 - 8 * mode, size = 16 + 16 * mode;
        // The colour changes by 3 per column and 1 per row, so swapped axes are noticed. At (68,
        // 93) it is 297 & 15 = 9; the next buffer entry must be 10, where row order would give 12.
        for (int x = left; x < left + size; ++x)
            for (int y = top; y < top + size; ++y) point(x, y, (x * 3 + y) & 15, 0);
        point(left - 1, top, 5, 0);  // outside the window
        save_screen();
        EXPECT_EQ(screen_buf[0], (left * 3 + top) & 15);
        EXPECT_EQ(screen_buf[1], (left * 3 + top + 1) & 15);  // column by column
        setmode(13);
        restore_screen();
        for (int x = left; x < left + size; ++x)
            for (int y = top; y < top + size; ++y) ASSERT_EQ(read_point(x, y), (x * 3 + y) & 15);
        EXPECT_EQ(read_point(left - 1, top), 0);

        clip_patterns_to_window();
        const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        setmode(13);
        // Centred on the window's corner, the pattern reaches 4 pixels left and 3 up, which the
        // clip must remove.
        draw_pattern(solid, 9, left, top, 0, 0);
        EXPECT_EQ(read_point(left, top), 9);
        EXPECT_EQ(read_point(left - 1, top), 0);
        EXPECT_EQ(read_point(left, top - 1), 0);
        // The clip rectangle is global, so the full screen is put back for the next pass and later
        // tests.
        pattern_clip = {0, 0, 319, 199};
    }
    drawmode = 0;
}

}  // namespace
