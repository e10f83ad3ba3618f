/*
 * Draws on the graphics screen and saves, restores or rebuilds its contents. Direct lines reach
 * the display pixel by pixel through point_direct, while draw_pattern_area clips to the picture
 * and so spares the status column. The EGA routines share plane_buffers, one buffer for each
 * colour bit, and skip those that are null, so allocate_plane_buffers has to succeed before an EGA
 * save keeps anything.
 */
#include "screen.h"

#include "g2/g2.h"
#include "layrun/config/settings.h"
#include "platform/speaker.h"
#include "platform/video.h"

#include <cstring>
#include <initializer_list>
#include <new>

uint8_t* plane_buffers[4] = {nullptr, nullptr, nullptr, nullptr};
const uint8_t solid_pattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

namespace {

constexpr clip_rect drawing_area = {0, 0, PICTURE_X_MAX, SCREEN_H - 1};

void put_pixel(int x, int y, int color, int orxor) { point(x, y, color, orxor); }

}  // namespace

void screen_init() {
    // The library gets the address, not the value, so a later change of display_mode reaches it
    // without another call.
    graphics_mode = &display_mode;
    shadow_image = layout.screen_image;
}

bool allocate_plane_buffers() {
    for (auto& p : plane_buffers) {
        if (p) continue;
        p = new (std::nothrow) uint8_t[PLANE_BUFFER_BYTES]();
        if (!p) {
            // All or nothing: if the third buffer fails, the first two are released as well.
            release_plane_buffers();
            return false;
        }
    }
    return true;
}

void release_plane_buffers() {
    for (auto& p : plane_buffers) {
        delete[] p;
        p = nullptr;
    }
}

void point_direct(int x, int y, int color, int orxor) {
    if (!is_ega())
        point_c(x, y, color, orxor);
    else
        point_e_direct(x, y, color, orxor == XOR_MODE ? 24 : 0);
}

void line_direct(int x1, int y1, int x2, int y2, int color, unsigned style, int orxor, int first_on) {
    line_walk(x1, y1, x2, y2, color, style, orxor, first_on, nullptr,
              [](int x, int y, int c, int o, const uint8_t*) { point_direct(x, y, c, o); });
}

void draw_pattern_area(const uint8_t* pattern, int color, int x, int y, int orxor, int zero_on) {
    draw_pattern_clipped(pattern, color, x, y, orxor, zero_on, drawing_area, put_pixel);
}

void clear_status_column() {
    // Centres run from y 4 to 196 in steps of 8, each pattern covering y - 3 to y + 4.
    for (int i = 0; i < 25; ++i) draw_pattern(solid_pattern, 0, STATUS_CELL_X, 8 * i + 4, 0, 0);
}

// Pads with a blank for each divisor above n: 42 gives three blanks and two digits. Zero gives
// four blanks and one digit, as the digit loop runs at least once.
void bios_putnum(unsigned n, int at) {
    n &= 0xFFFF;
    for (unsigned divisor : {10000u, 1000u, 100u, 10u})
        if (divisor > n) bios_putch(' ', at);
    char digits[6];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) bios_putch(digits[--count], at);
}

void save_planes() {
    for (int p = 0; p < 4; ++p)
        if (plane_buffers[p]) std::memcpy(plane_buffers[p], video_ega_plane_view(p), 8000);
}

void restore_planes() {
    for (int p = 0; p < 4; ++p)
        if (plane_buffers[p]) std::memcpy(video_ega_plane(p), plane_buffers[p], 8000);
}

// The buffer is used in CGA mode only. In EGA mode the picture goes to plane_buffers, so a second
// save replaces the first.
void save_display(uint8_t* buffer) {
    int mode = getmode();
    if (mode == MODE_CGA)
        std::memcpy(buffer, video_cga_view(), CGA_BYTES);
    else if (mode == MODE_EGA)
        save_planes();
}

void restore_display(const uint8_t* buffer) {
    int mode = getmode();
    if (mode == MODE_CGA)
        std::memcpy(video_cga_memory(), buffer, CGA_BYTES);
    else if (mode == MODE_EGA)
        restore_planes();
}

// Pixel (10, 2) is byte 40 * 2 + 1 = 81, mask 0x20; colour 5 sets it in planes 0 and 2 and clears
// it in 1 and 3.
void put_plane_pixel(int x, int y, int colour) {
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
    for (int k = 0; k < 4; ++k) {
        if (!plane_buffers[k]) continue;
        uint8_t& p = plane_buffers[k][40 * y + x / 8];
        p = static_cast<uint8_t>((colour & (1 << k)) ? p | mask : p & ~mask);
    }
}

void build_planes() {
    if (!plane_buffers[0]) return;
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const uint8_t b = layout.screen_image[shadow_offset(x, y)];
            // A byte holds two pixels, the even x in its high half: 0x5C is colour 5, then 12.
            put_plane_pixel(x, y, (x & 1) ? (b & 15) : (b >> 4));
        }
    }
}

void speaker_tone(unsigned divisor, int duration_ms) { speaker_play(divisor, duration_ms); }
