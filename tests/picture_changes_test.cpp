// The boxes of a screen that differ from the screen last shown
// (picture_changes), which the browser's picture hands on: changes far apart
// give boxes of their own, a change down several bands one box, every changed
// pixel lies in a box, and the boxes' RGBA bytes are the screen's.
#include "platform/picture_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Each test keeps one picture_changes across several update calls, since a result depends on the
// screen passed in the call before. The first update sets the baseline and later ones are checked
// against it, as text where the exact boxes matter. Where only coverage matters, the test checks
// each changed pixel against the boxes and the packed bytes against the screen.
constexpr int W = 320, H = 200;

// Joins the boxes in the order given, so comparing the text pins their order too; no boxes give an
// empty string.
std::string text(const std::vector<picture_box>& boxes) {
    std::string s;
    for (const auto& b : boxes)
        s += (s.empty() ? "" : " ") + std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) +
             "x" + std::to_string(b.h);
    return s;
}

// The right and bottom edges are exclusive: a box at x 304 of width 16 covers 304 to 319.
bool inside(const std::vector<picture_box>& boxes, int x, int y) {
    for (const auto& b : boxes)
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return true;
    return false;
}

TEST(PictureChanges, BoxesOfTheChangedTiles) {
    using pixels = std::vector<std::pair<int, int>>;
    const struct {
        const char* what;
        pixels changed;
        // Expected boxes follow tiles of 16 x 8 pixels: pixel 20,10 lies in tile column 1, row 1,
        // hence "16,8 16x8".
        const char* boxes;
    } cases[] = {
        {"nothing", {}, ""},
        {"one pixel: its tile", {{20, 10}}, "16,8 16x8"},
        {"the last pixel: the last tile", {{319, 199}}, "304,192 16x8"},
        {"two tiles side by side: one run", {{15, 0}, {16, 0}}, "0,0 32x8"},
        // Four trains in four corners stay four small boxes.
        {"four corners", {{0, 0}, {319, 0}, {0, 199}, {319, 199}}, "0,0 16x8 304,0 16x8 0,192 16x8 304,192 16x8"},
        {"one column of tiles down three bands", {{40, 3}, {41, 12}, {47, 23}}, "32,0 16x24"},
        {"a band between them unchanged", {{40, 3}, {40, 19}}, "32,0 16x8 32,16 16x8"},
        {"runs of different widths", {{0, 0}, {0, 8}, {16, 8}}, "0,0 16x8 0,8 32x8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> screen(W * H, 0x123456);
        picture_changes changes;
        ASSERT_EQ(text(changes.update(screen.data(), W, H, false)), "0,0 320x200") << "the first screen is whole";
        for (auto [x, y] : c.changed) screen[y * W + x] = 0xAA5500;
        EXPECT_EQ(text(changes.update(screen.data(), W, H, false)), c.boxes);
        EXPECT_EQ(text(changes.update(screen.data(), W, H, false)), "") << "shown: nothing differs any more";
    }
}

TEST(PictureChanges, EveryChangeIsInABoxAndTheBytesAreTheScreens) {
    std::vector<uint32_t> screen(640 * 200);
    // The multiplier is odd, so the low 24 bits differ for every pixel here, and a byte taken from
    // the wrong place shows up.
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    picture_changes changes;
    changes.update(screen.data(), 640, 200, false);
    // Many scattered changes: past MAX_BOXES they become the one box around them.
    std::vector<std::pair<int, int>> changed;
    // 97 shares no factor with 640, so the 90 x values are all different. A repeated pixel would
    // be flipped back by the XOR below and count as unchanged.
    for (int k = 0; k < 90; ++k) changed.push_back({(k * 97) % 640, (k * 53) % 200});
    for (auto [x, y] : changed) screen[y * 640 + x] ^= 0xFFFFFF;
    const std::vector<picture_box>& boxes = changes.update(screen.data(), 640, 200, false);
    ASSERT_FALSE(boxes.empty());
    EXPECT_LE(boxes.size(), static_cast<size_t>(picture_changes::MAX_BOXES));
    for (auto [x, y] : changed) EXPECT_TRUE(inside(boxes, x, y)) << x << "," << y;
    const std::vector<uint8_t>& rgba = changes.rgba();
    // The offset runs on from box to box: the bytes lie box after box, row by row, with no gaps.
    size_t at = 0, wrong = 0;
    for (const auto& b : boxes)
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x, at += 4) {
                const uint32_t p = screen[y * 640 + x];
                if (rgba[at] != (p >> 16 & 0xFF) || rgba[at + 1] != (p >> 8 & 0xFF) || rgba[at + 2] != (p & 0xFF) ||
                    rgba[at + 3] != 255)
                    ++wrong;
            }
    EXPECT_EQ(at, rgba.size());
    EXPECT_EQ(wrong, 0u);
}

TEST(PictureChanges, WholeOrAnotherSizeGivesTheWholeScreen) {
    std::vector<uint32_t> graphics(W * H, 1), text_mode(640 * 200, 2);
    picture_changes changes;
    changes.update(graphics.data(), W, H, false);
    // The pixels are the same as before, so only the last argument makes this the whole screen.
    EXPECT_EQ(text(changes.update(graphics.data(), W, H, true)), "0,0 320x200") << "asked for all of it";
    EXPECT_EQ(text(changes.update(text_mode.data(), 640, 200, false)), "0,0 640x200") << "the mode changed";
    EXPECT_EQ(text(changes.update(graphics.data(), W, H, false)), "0,0 320x200") << "and back";
}

}  // namespace
