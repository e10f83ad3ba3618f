// Pixels, lines and 8 x 8 patterns in CGA mode 5 and EGA mode 13.
//
// No pixel outside 0..319 x 0..199 is ever written, and reading one gives 0:
// the trains and the tools probe and draw up to a few pixels beyond the edges.
#include "g2.h"

#include "platform/video.h"

namespace {

// Draws and reads pixels in two screen formats through point and read_point, which look at the
// byte behind graphics_mode on each call, so that pointer must stay valid. line_walk picks the
// positions of a line and hands them to a plotter, which sets one pixel or stamps a pattern, and
// both end in point. In EGA mode a non-null shadow_image is updated with the screen and answers
// the reads; point_e_direct writes the screen alone and leaves the shadow as it was.
const uint8_t default_mode = 5;

bool on_screen(int x, int y) { return x >= 0 && x < SCREEN_W && y >= 0 && y < SCREEN_H; }

void put_pattern_pixel(int x, int y, int color, int orxor) { point(x, y, color, orxor); }

void plot_point(int x, int y, int color, int orxor, const uint8_t*) { point(x, y, color, orxor); }

void plot_pattern(int x, int y, int color, int orxor, const uint8_t* pattern) {
    // zero_on is 0 so that overlapping stamps along the line do not blank each other's pixels.
    draw_pattern(pattern, color, x, y, orxor, 0);
}

}  // namespace

const uint8_t* graphics_mode = &default_mode;
uint8_t* shadow_image = nullptr;
clip_rect pattern_clip = {0, 0, SCREEN_W - 1, SCREEN_H - 1};

void point_c(int col, int row, int color, int orxor) {
    if (!on_screen(col, row)) return;
    uint8_t* byte = video_cga_memory() + cga_offset(col, row);
    // Four pixels share a byte, the leftmost in the top two bits: column 5 gives 5 % 4 = 1 and
    // shift 4, so colour 2 becomes 0x20.
    int shift = (3 - (col % 4)) * 2;
    uint8_t bits = static_cast<uint8_t>((color & 3) << shift);
    if (orxor == XOR_MODE)
        *byte ^= bits;
    else
        *byte = static_cast<uint8_t>((*byte & ~(3 << shift)) | bits);
}

int read_point_c(int col, int row) {
    if (!on_screen(col, row)) return 0;
    uint8_t byte = video_cga_view()[cga_offset(col, row)];
    return (byte >> ((3 - (col % 4)) * 2)) & 3;
}

void point_e_direct(int col, int row, int color, int orxor) {
    if (!on_screen(col, row)) return;
    // Set/Reset carries the colour to all four planes under the pixel's bit
    // mask; the function combines it with the latched byte.
    video_ega_write_pixel(col, row, static_cast<uint8_t>((color & 15) | (orxor == 24 ? 0x80 : 0)));
}

void point_e(int col, int row, int color, int orxor) {
    if (!on_screen(col, row)) return;
    if (!shadow_image) {
        // Without a shadow orxor is merged into the colour byte as it stands; the 24 used with a
        // shadow would change the colour here.
        video_ega_write_pixel(col, row, static_cast<uint8_t>((color | orxor) & 0xFF));
        return;
    }
    point_e_direct(col, row, color, orxor);
    uint8_t& b = shadow_image[shadow_offset(col, row)];
    int shift = (col & 1) ? 0 : 4;
    int old = (b >> shift) & 15;
    // The same exclusive-or as on the screen, so drawing twice restores the pixel: 5 over 3 gives
    // 6, and 5 over 6 gives 3.
    int value = (orxor == 24) ? (old ^ (color & 15)) : (color & 15);
    b = static_cast<uint8_t>((b & ~(15 << shift)) | (value << shift));
}

int read_point_e(int col, int row) {
    if (!on_screen(col, row)) return 0;
    if (!shadow_image) return video_ega_read_pixel(col, row);
    uint8_t b = shadow_image[shadow_offset(col, row)];
    return (col & 1) ? (b & 15) : (b >> 4);
}

void point(int x, int y, int color, int orxor) {
    if (*graphics_mode != MODE_EGA)
        point_c(x, y, color, orxor);
    else if (shadow_image)
        point_e(x, y, color, orxor == XOR_MODE ? 24 : 0);
    else
        point_e(x, y, color, orxor);
}

int read_point(int x, int y) {
    return (*graphics_mode != MODE_EGA ? read_point_c(x, y) : read_point_e(x, y)) & 0xFF;
}

// Moves one pixel at a time along the longer axis, and along the shorter when its running sum
// passes inc: from (0,0) to (4,2) it visits (1,0), (2,1), (3,1) and (4,2). The start is plotted
// only when first_on is set, whatever the style, so joined exclusive-or lines can avoid hitting a
// shared point twice.
void line_walk(int x1, int y1, int x2, int y2, int color, unsigned style, int orxor, int first_on,
               const uint8_t* pattern, line_plotter plot) {
    uint16_t pattern_style = static_cast<uint16_t>(style == 0 ? 0xFFFF : style);
    uint16_t mask = pattern_style;
    int dx = x2 - x1, dy = y2 - y1;
    int ix = dx < 0 ? -dx : dx, iy = dy < 0 ? -dy : dy;
    int inc = ix > iy ? ix : iy;
    int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    int ax = 0, ay = 0;
    int x = x1, y = y1;
    if (first_on) plot(x, y, color, orxor, pattern);
    // The first pass never steps, since neither sum exceeds inc yet; it only uses up the start
    // point's style bit. Hence inc + 1 passes for inc steps.
    for (int i = 0; i <= inc; ++i) {
        // The style restarts once no set bits remain, not after 16 pixels: 0x0005 repeats every 3
        // passes as on, off, on.
        if (mask == 0) mask = pattern_style;
        ax += ix;
        ay += iy;
        bool stepped = false;
        if (ax > inc) {
            ax -= inc;
            x += sx;
            stepped = true;
        }
        if (ay > inc) {
            ay -= inc;
            y += sy;
            stepped = true;
        }
        if (stepped && (mask & 1)) plot(x, y, color, orxor, pattern);
        mask = static_cast<uint16_t>(mask >> 1);
    }
}

void line(int x1, int y1, int x2, int y2, int color, unsigned style, int orxor, int first_on) {
    line_walk(x1, y1, x2, y2, color, style, orxor, first_on, nullptr, plot_point);
}

void line_8box(int x1, int y1, int x2, int y2, int color, unsigned style, int orxor, int first_on,
               const uint8_t* pattern) {
    line_walk(x1, y1, x2, y2, color, style, orxor, first_on, pattern, plot_pattern);
}

// The pattern covers x - 4..x + 3 and y - 3..y + 4, with bit 0x80 leftmost. The clip edges are
// inclusive.
void draw_pattern_clipped(const uint8_t* pattern, int color, int x, int y, int orxor, int zero_on,
                          const clip_rect& clip, pixel_writer put) {
    for (int r = 0; r < 8; ++r) {
        int py = y - 3 + r;
        if (py < clip.y0 || py > clip.y1) continue;
        for (int k = 0; k < 8; ++k) {
            int px = x - 4 + k;
            if (px < clip.x0 || px > clip.x1) continue;
            if (pattern[r] & (0x80 >> k))
                put(px, py, color, orxor);
            else if (zero_on)
                put(px, py, 0, orxor);
        }
    }
}

void draw_pattern(const uint8_t* pattern, int color, int x, int y, int orxor, int zero_on) {
    draw_pattern_clipped(pattern, color, x, y, orxor, zero_on, pattern_clip, put_pattern_pixel);
}
