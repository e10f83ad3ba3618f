// What the back ends show: host pixels rendered from video memory, the check
// that tells whether the screen changed, and the window picture that redraws
// only bands of changed rows.
#include "harness.h"
#include "platform/machine_feed.h"
#include "platform/mouse.h"
#include "platform/palette.h"
#include "platform/render.h"
#include "platform/screen_changes.h"
#include "platform/text_font.h"
#include "platform/video.h"
#include "platform/window/window_mouse.h"
#include "platform/window/window_picture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint32_t> rendered(int* w, int* h) {
    std::vector<uint32_t> out(640 * 200);
    render_screen(out.data(), w, h, render_overlay{});
    return out;
}

// Random bytes in the displayed memory of both graphics modes.
void scramble_video(unsigned seed) {
    std::mt19937 random(seed);
    uint8_t* cga = video_cga_memory();
    for (int i = 0; i < CGA_BYTES; ++i) cga[i] = static_cast<uint8_t>(random());
    for (int p = 0; p < 4; ++p) {
        uint8_t* plane = video_ega_plane(p);
        for (int i = 0; i < EGA_PLANE_BYTES; ++i) plane[i] = static_cast<uint8_t>(random());
    }
}

TEST(Render, GraphicsPixelsAreTheColoursOfVideoMemory) {
    for (int mode : {5, 13}) {
        start_machine("");
        video_set_mode(mode);
        scramble_video(7);
        int w = 0, h = 0;
        std::vector<uint32_t> out = rendered(&w, &h);
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 200);
        const uint32_t* colours = mode == 13 ? ega_colours : cga_mode5_colours;
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (out[y * 320 + x] != colours[video_pixel(x, y)]) ++wrong;
        EXPECT_EQ(wrong, 0) << "mode " << mode;
    }
}

TEST(Render, TextCellsAreTheirGlyphsInTheirColours) {
    start_machine("");
    video_set_mode(3);
    const struct {
        int row, col;
        uint8_t ch, attr;
    } cells[] = {{2, 3, 'A', 0x1E}, {24, 79, 0xDB, 0x70}, {0, 0, 0xB3, 0x07}};
    for (const auto& c : cells) {
        video_set_cursor(c.row, c.col);
        video_write_char(c.ch, c.attr);
    }
    video_set_cursor(30, 0);   // the cursor off the screen
    int w = 0, h = 0;
    std::vector<uint32_t> out = rendered(&w, &h);
    ASSERT_EQ(w, 640);
    for (const auto& c : cells) {
        int wrong = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = text_font[c.ch * 8 + y] & (0x80 >> x);
                uint32_t want = on ? ega_colours[c.attr & 15] : ega_colours[(c.attr >> 4) & 7];
                if (out[(c.row * 8 + y) * 640 + c.col * 8 + x] != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "cell " << c.row << ", " << c.col;
    }
}

TEST(ScreenChanged, SeesMemoryModeCursorAndPointer) {
    start_machine("");
    video_set_mode(5);
    machine_screen_changed();
    EXPECT_FALSE(machine_screen_changed()) << "nothing happened";
    video_cga_memory()[8192 + 80 * 50] ^= 0x40;   // an odd row, in the second bank
    EXPECT_TRUE(machine_screen_changed());
    EXPECT_FALSE(machine_screen_changed());
    video_set_mode(13);
    EXPECT_TRUE(machine_screen_changed()) << "another mode";
    video_ega_plane(3)[7999] ^= 1;
    EXPECT_TRUE(machine_screen_changed());

    video_set_mode(3);
    machine_screen_changed();
    video_set_cursor(5, 6);
    EXPECT_TRUE(machine_screen_changed()) << "the text cursor moved";
    video_write_char('A', 7);
    EXPECT_TRUE(machine_screen_changed());
    EXPECT_FALSE(machine_screen_changed());

    // The pointer counts only while the driver shows it.
    int ax = 0, bx = 0, cx = 0, dx = 0;
    mouse_driver_call(&ax, &bx, &cx, &dx);   // reset: hidden
    machine_screen_changed();
    machine_mouse_set_position(100, 50);
    EXPECT_FALSE(machine_screen_changed()) << "a hidden pointer moved";
    ax = 1;
    mouse_driver_call(&ax, &bx, &cx, &dx);   // show
    EXPECT_TRUE(machine_screen_changed());
    machine_mouse_set_position(108, 50);
    EXPECT_TRUE(machine_screen_changed()) << "a shown pointer moved";
    EXPECT_FALSE(machine_screen_changed());
}

// Where the host's cursor shows a graphics mode's pointer, its moves are no
// change of the picture, only its showing and hiding; in a text mode the
// pointer is a cell of the picture, and only a move to another cell counts.
TEST(ScreenChanged, ThePointerCountsAsThePictureShowsIt) {
    start_machine("");
    int ax = 0, bx = 0, cx = 0, dx = 0;
    mouse_driver_call(&ax, &bx, &cx, &dx);   // reset: hidden
    ax = 1;
    mouse_driver_call(&ax, &bx, &cx, &dx);   // show
    video_set_mode(5);
    machine_screen_changed(false);
    machine_mouse_set_position(300, 100);
    EXPECT_FALSE(machine_screen_may_differ(false));
    EXPECT_FALSE(machine_screen_changed(false)) << "the host's cursor moved";
    EXPECT_TRUE(machine_screen_may_differ(true));
    EXPECT_TRUE(machine_screen_changed(true)) << "the arrow drawn in the picture moved";
    ax = 2;
    mouse_driver_call(&ax, &bx, &cx, &dx);   // hide
    EXPECT_TRUE(machine_screen_changed(false)) << "the pointer hidden";
    ax = 1;
    mouse_driver_call(&ax, &bx, &cx, &dx);
    video_set_mode(3);
    machine_screen_changed(false);
    machine_mouse_set_position(301, 100);   // the same cell (37, 12)
    EXPECT_FALSE(machine_screen_changed(false));
    machine_mouse_set_position(296, 100);   // cell (37, 12) still
    EXPECT_FALSE(machine_screen_changed(true));
    machine_mouse_set_position(295, 100);   // cell (36, 12)
    EXPECT_TRUE(machine_screen_may_differ(false));
    EXPECT_TRUE(machine_screen_changed(false)) << "the pointer cell moved";
}

// The rows machine_screen_changed marks are enough: a picture kept from the
// last look with only those rows rendered again is the whole render, after
// any writes to the screen, pointer moves and mode changes.
TEST(ScreenChanged, TheRowsItMarksAreAllThatChanged) {
    start_machine("");
    int ax = 0, bx = 0, cx = 0, dx = 0;
    mouse_driver_call(&ax, &bx, &cx, &dx);
    ax = 1;
    mouse_driver_call(&ax, &bx, &cx, &dx);   // the pointer shown
    std::mt19937 random(7);
    std::vector<uint32_t> kept(640 * 200), whole(640 * 200);
    int w = 0, h = 0;
    const int modes[] = {5, 13, 3, 5, 3, 13};
    for (int mode : modes) {
        video_set_mode(mode);
        for (int step = 0; step < 40; ++step) {
            switch (random() % 5) {
            case 0: video_cga_memory()[random() % CGA_BYTES] = static_cast<uint8_t>(random()); break;
            case 1: video_ega_plane(static_cast<int>(random() % 4))[random() % 8000] ^= static_cast<uint8_t>(random()); break;
            case 2:
                video_set_cursor(static_cast<int>(random() % 25), static_cast<int>(random() % 80));
                video_write_char(static_cast<uint8_t>(random()), static_cast<uint8_t>(random()));
                break;
            case 3: machine_mouse_set_position(static_cast<int>(random() % 640), static_cast<int>(random() % 200)); break;
            default: break;   // nothing
            }
            uint8_t rows[SCREEN_ROWS] = {};
            machine_screen_changed(true, rows);
            render_screen(kept.data(), &w, &h, render_overlay{false, true}, rows);
            render_screen(whole.data(), &w, &h, render_overlay{false, true});
            ASSERT_TRUE(std::equal(whole.begin(), whole.begin() + w * h, kept.begin()))
                << "mode " << mode << ", step " << step;
        }
    }
}

// The window picture in SDL's window-less video driver: after any sequence of
// partial redraws the window shows what one whole redraw of the last screen
// shows (the linear scaling of a part may differ from a whole frame's by
// rounding, three levels of 255 at most; a part drawn out of place or
// without the neighbours the filter reads differs by far more).
struct WindowPicture : ::testing::Test {
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    // The window's pixels after showing `screens` in turn, each drawn as a
    // change of the one before.
    static std::vector<uint32_t> shown(int ww, int wh, const std::vector<std::vector<uint32_t>>& screens, int sw,
                                       bool bands) {
        SDL_Window* window = SDL_CreateWindow("test", 0, 0, ww, wh, SDL_WINDOW_HIDDEN);
        EXPECT_NE(window, nullptr);
        window_picture picture;
        EXPECT_TRUE(picture.attach_surface(window));
        for (size_t i = 0; i < screens.size(); ++i) picture.show(screens[i].data(), sw, 200, !bands || i == 0);
        SDL_Surface* out = SDL_GetWindowSurface(window);
        std::vector<uint32_t> pixels(static_cast<size_t>(ww) * wh);
        for (int y = 0; y < wh; ++y)
            for (int x = 0; x < ww; ++x) {
                const uint8_t* p = static_cast<const uint8_t*>(out->pixels) + y * out->pitch + x * 4;
                uint32_t v = 0;
                SDL_memcpy(&v, p, 4);
                uint8_t r = 0, g = 0, b = 0;
                SDL_GetRGB(v, out->format, &r, &g, &b);
                pixels[static_cast<size_t>(y) * ww + x] = (r << 16) | (g << 8) | b;
            }
        picture.detach();
        SDL_DestroyWindow(window);
        return pixels;
    }
};

int largest_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(static_cast<int>((a[i] >> shift) & 255) - static_cast<int>((b[i] >> shift) & 255)));
    return most;
}

TEST_F(WindowPicture, BandsShowWhatAWholeFrameShows) {
    struct size {
        int window_w, window_h, screen_w;
    };
    // The window sizes of scales 2, 3 and 4, a full screen, text mode, and
    // a window whose rows fall into no small blocks (drawn whole each time).
    const size sizes[] = {{640, 480, 320}, {960, 720, 320}, {1280, 960, 320}, {1280, 1024, 320},
                          {960, 720, 640}, {1001, 713, 320}};
    for (const size& s : sizes) {
        std::mt19937 random(3);
        std::vector<std::vector<uint32_t>> screens;
        std::vector<uint32_t> screen(static_cast<size_t>(s.screen_w) * 200);
        for (auto& p : screen) p = random() & 0xFFFFFF;
        screens.push_back(screen);
        // A few small changes here and there, as moving trains make, then rows
        // at the very top and bottom.
        for (int step = 0; step < 6; ++step) {
            for (int k = 0; k < 3; ++k) {
                int y = static_cast<int>(random() % 196), x = static_cast<int>(random() % (s.screen_w - 8));
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 8; ++dx) screen[(y + dy) * s.screen_w + x + dx] = random() & 0xFFFFFF;
            }
            screens.push_back(screen);
        }
        for (int y : {0, 199}) screen[y * s.screen_w + 5] ^= 0xFFFFFF;
        screens.push_back(screen);
        auto by_bands = shown(s.window_w, s.window_h, screens, s.screen_w, true);
        auto whole = shown(s.window_w, s.window_h, {screen}, s.screen_w, false);
        EXPECT_LE(largest_difference(by_bands, whole), 3) << s.window_w << " x " << s.window_h << ", screen " << s.screen_w;
    }
}

TEST_F(WindowPicture, PictureIsCentredAtFourToThree) {
    // A wide window: black bars left and right, the picture 4:3 between them.
    std::vector<uint32_t> white(320 * 200, 0xFFFFFF);
    auto pixels = shown(1000, 480, {white}, 320, false);
    EXPECT_EQ(pixels[240 * 1000 + 179], 0u);
    EXPECT_EQ(pixels[240 * 1000 + 180], 0xFFFFFFu);
    EXPECT_EQ(pixels[240 * 1000 + 819], 0xFFFFFFu);
    EXPECT_EQ(pixels[240 * 1000 + 820], 0u);
    SDL_Rect r = picture_rect(1000, 480);
    EXPECT_EQ(r.x, 180);
    EXPECT_EQ(r.w, 640);
    EXPECT_EQ(r.h, 480);
}

// The driver's arrow as the host's cursor: at one window pixel per screen
// pixel it is the arrow itself; enlarged, every window pixel shows the
// arrow's pixel under it.
TEST(Render, TheHostCursorIsTheDriversArrowEnlarged) {
    auto colour_of = [](char k) { return k == '1' ? 0xFF000000u : k == '2' ? 0xFFFFFFFFu : 0u; };
    for (const auto& scale : {std::pair<double, double>{1, 1}, {3, 3.6}, {2.5, 2.4}}) {
        std::vector<uint32_t> argb;
        int w = 0, h = 0;
        scaled_arrow(scale.first, scale.second, &argb, &w, &h);
        EXPECT_EQ(w, static_cast<int>(std::ceil(10 * scale.first)));
        EXPECT_EQ(h, static_cast<int>(std::ceil(16 * scale.second)));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::string row = pointer_arrow[std::min(15, static_cast<int>(y / scale.second))];
                const size_t col = static_cast<size_t>(x / scale.first);
                const char k = col < row.size() ? row[col] : '.';
                ASSERT_EQ(argb[static_cast<size_t>(y * w + x)], colour_of(k)) << x << ", " << y << " at " << scale.first;
            }
    }
}

// A screenshot: 640 x 480 whatever the mode, every pixel of the screen a
// sharp block (2 x 2 or 2 x 3 in graphics, 1 x 2 or 1 x 3 in text) in its
// place, so that text screens keep the proportions the window shows.
TEST(Render, ScreenshotsAreSharpAtFourToThree) {
    for (int screen_w : {320, 640}) {
        SCOPED_TRACE(screen_w);
        std::vector<uint32_t> screen(static_cast<size_t>(screen_w) * 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < screen_w; ++x) screen[static_cast<size_t>(y * screen_w + x)] = static_cast<uint32_t>(y << 12 | x);
        std::vector<uint32_t> picture;
        picture_4_3(screen.data(), screen_w, 200, &picture);
        ASSERT_EQ(picture.size(), static_cast<size_t>(PICTURE_4_3_W) * PICTURE_4_3_H);
        std::vector<int> rows_of(200, 0), columns_of(static_cast<size_t>(screen_w), 0);
        int last_y = -1;
        for (int py = 0; py < PICTURE_4_3_H; ++py) {
            const int y = static_cast<int>(picture[static_cast<size_t>(py) * PICTURE_4_3_W] >> 12);
            ASSERT_TRUE(y == last_y || y == last_y + 1) << "row " << py << " shows screen row " << y;
            last_y = y;
            ++rows_of[static_cast<size_t>(y)];
            for (int px = 0; px < PICTURE_4_3_W; ++px) {
                const uint32_t p = picture[static_cast<size_t>(py) * PICTURE_4_3_W + px];
                ASSERT_EQ(static_cast<int>(p >> 12), y) << "a row of the picture shows one row of the screen";
                if (py == 0) ++columns_of[p & 0xFFF];
            }
        }
        EXPECT_EQ(last_y, 199);
        for (int n : rows_of) EXPECT_TRUE(n == 2 || n == 3) << n;
        for (int n : columns_of) EXPECT_EQ(n, PICTURE_4_3_W / screen_w);
    }
}

}  // namespace
