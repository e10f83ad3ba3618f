// Turns the emulated video memory into host pixels, for the window and for dumps.
#include "machine_feed.h"
#include "palette.h"
#include "render.h"
#include "text_font.h"
#include "video.h"

#include <cstring>

// Each call of render_screen asks the video state for its mode and fills the caller's buffer from
// text cells, CGA banks or EGA planes, then lays the mouse pointer over the result. Rows that the
// `rows` flags leave out keep the pixels the buffer already had, so a partial redraw needs the
// buffer of the previous one. The stretch to a 4:3 picture is a separate step on finished pixels.
// In the arrow below '1' is black, '.' lets the screen through and '2' is white; its top left
// corner is the mouse position.
const char* const pointer_arrow[POINTER_ARROW_ROWS] = {
    "1.........", "11........", "121.......", "1221......", "12221.....", "122221....",
    "1222221...", "12222221..", "122222221.", "1222211111", "1221221...", "121.1221..",
    "11..1221..", "1....1221.", ".....1221.", "......11..",
};

namespace {

// Null flags mean a full redraw. Text mode asks only for the first of a cell row's eight lines, so
// a change anywhere in the cell row must be flagged there.
bool wanted(const uint8_t* rows, int y) { return !rows || rows[y]; }

void render_text(uint32_t* out, const render_overlay& overlay, const uint8_t* rows) {
    int cur_row = 0, cur_col = 0;
    video_get_cursor(&cur_row, &cur_col);
    int mx = 0, my = 0;
    machine_mouse_position(&mx, &my);
    bool pointer = overlay.pointer && machine_mouse_pointer_visible();
    int pointer_col = mx / 8, pointer_row = my / 8;
    for (int row = 0; row < TEXT_ROWS; ++row) {
        if (!wanted(rows, row * 8)) continue;
        for (int col = 0; col < TEXT_COLS; ++col) {
            uint8_t ch = video_text_char(row, col);
            uint8_t attr = video_text_attr(row, col);
            // Flips the three colour bits of both halves and leaves bits 3 and 7 alone: 0x07,
            // colour 7 on 0, becomes 0x70, colour 0 on 7.
            if (pointer && row == pointer_row && col == pointer_col) attr = static_cast<uint8_t>(attr ^ 0x77);
            uint32_t fg = ega_colours[attr & 15];
            // Bit 7 is masked off, so a background is one of the first eight colours only.
            uint32_t bg = ega_colours[(attr >> 4) & 7];
            const uint8_t* glyph = &text_font[ch * 8];
            bool cursor_here = overlay.cursor_on && row == cur_row && col == cur_col;
            for (int y = 0; y < 8; ++y) {
                uint8_t bits = glyph[y];
                // The cursor is the cell's two lowest lines, solid in the foreground colour.
                if (cursor_here && y >= 6) bits = 0xFF;
                uint32_t* line = out + (row * 8 + y) * 640 + col * 8;
                // Without a branch per pixel: the glyph's bits are unpredictable.
                for (int x = 0; x < 8; ++x) line[x] = bg ^ ((fg ^ bg) & (0u - ((bits >> (7 - x)) & 1u)));
            }
        }
    }
}

// Mode 5: four pixels a byte, two bits each, the leftmost in the top bits;
// even rows in the first bank, odd rows in the second.
void render_cga(uint32_t* out, const uint8_t* rows) {
    static uint32_t byte_pixels[256][4];   // the four colours of each byte
    static bool made = false;
    // Filled on the first call and kept, so the colours are those of that moment. Byte 0x1B, bits
    // 00 01 10 11, gives colours 0, 1, 2, 3 from left to right.
    if (!made) {
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 4; ++k) byte_pixels[b][k] = cga_mode5_colours[(b >> (6 - 2 * k)) & 3];
        made = true;
    }
    const uint8_t* memory = video_cga_view();
    for (int y = 0; y < SCREEN_H; ++y) {
        if (!wanted(rows, y)) continue;
        const uint8_t* row = memory + cga_offset(0, y);
        uint32_t* line = out + y * SCREEN_W;
        for (int b = 0; b < SCREEN_W / 4; ++b) std::memcpy(line + b * 4, byte_pixels[row[b]], sizeof byte_pixels[0]);
    }
}

// Mode 13: bit k of a pixel's colour in plane k, eight pixels a byte.
void render_ega(uint32_t* out, const uint8_t* rows) {
    // The bits of a plane byte spread out, one byte a pixel, leftmost first.
    static uint64_t spread[256];
    static bool made = false;
    if (!made) {
        for (int b = 0; b < 256; ++b) {
            uint8_t bits[8];
            for (int k = 0; k < 8; ++k) bits[k] = static_cast<uint8_t>((b >> (7 - k)) & 1);
            // Copying bytes in here and out again below keeps the leftmost pixel first whatever
            // the host's byte order.
            std::memcpy(&spread[b], bits, 8);
        }
        made = true;
    }
    const uint8_t* planes[4] = {video_ega_plane_view(0), video_ega_plane_view(1), video_ega_plane_view(2), video_ega_plane_view(3)};
    for (int offset = 0; offset < SCREEN_H * 40; ++offset) {
        if (!wanted(rows, offset / 40)) {
            // With the loop's own step this makes 40 bytes, one whole row; a skip always begins at
            // a row's first byte.
            offset += 39;
            continue;
        }
        // Each spread byte is 0 or 1, so a shift of at most 3 never spills into the next pixel. A
        // pixel set in planes 0 and 2 alone gets 1 + 4 = colour 5.
        uint64_t colours = spread[planes[0][offset]] | (spread[planes[1][offset]] << 1) |
                           (spread[planes[2][offset]] << 2) | (spread[planes[3][offset]] << 3);
        uint8_t c[8];
        std::memcpy(c, &colours, 8);
        uint32_t* pixel = out + offset * 8;
        for (int k = 0; k < 8; ++k) pixel[k] = ega_colours[c[k]];
    }
}

void render_graphics(uint32_t* out, const render_overlay& overlay, const uint8_t* rows) {
    if (video_get_mode() == 13)
        render_ega(out, rows);
    else
        render_cga(out, rows);
    // The arrow goes on last and ignores `rows`; where it stood before is cleared only when those
    // rows are drawn again.
    if (!(overlay.pointer && overlay.graphics_pointer && machine_mouse_pointer_visible())) return;
    int mx = 0, my = 0;
    machine_mouse_position(&mx, &my);
    // The mouse counts 640 across in both modes, but these pixels are twice as wide: 639 lands on
    // column 319.
    int px = mx / 2, py = my;
    for (int r = 0; r < POINTER_ARROW_ROWS; ++r) {
        for (int c = 0; pointer_arrow[r][c]; ++c) {
            char k = pointer_arrow[r][c];
            int x = px + c, y = py + r;
            // Cuts the arrow off at the right and bottom edges, where it would otherwise run into
            // the next row or past the buffer.
            if (k == '.' || x >= SCREEN_W || y >= SCREEN_H) continue;
            out[y * SCREEN_W + x] = (k == '1') ? 0x000000 : 0xFFFFFF;
        }
    }
}

}  // namespace

// `out` must have room for the size reported: 640 x 200 in text mode, SCREEN_W x SCREEN_H in
// graphics.
void render_screen(uint32_t* out, int* width, int* height, const render_overlay& overlay, const uint8_t* rows) {
    if (video_graphics_mode()) {
        *width = SCREEN_W;
        *height = SCREEN_H;
        render_graphics(out, overlay, rows);
    } else {
        *width = 640;
        *height = 200;
        render_text(out, overlay, rows);
    }
}

void picture_4_3_part(const uint32_t* screen, int w, int h, const picture_box& box, uint32_t* out) {
    for (int y = box.y; y < box.y + box.h; ++y) {
        const int screen_y = y * h / PICTURE_4_3_H;
        uint32_t* to = out + static_cast<size_t>(y - box.y) * box.w;
        // A screen row fills two or three rows of the picture: the next is a copy.
        if (y > box.y && screen_y == (y - 1) * h / PICTURE_4_3_H) {
            std::memcpy(to, to - box.w, sizeof(uint32_t) * static_cast<size_t>(box.w));
            continue;
        }
        const uint32_t* from = screen + static_cast<size_t>(screen_y) * w;
        for (int x = box.x; x < box.x + box.w; ++x) to[x - box.x] = from[x * w / PICTURE_4_3_W];
    }
}

void picture_4_3(const uint32_t* screen, int w, int h, std::vector<uint32_t>* out) {
    out->assign(static_cast<size_t>(PICTURE_4_3_W) * PICTURE_4_3_H, 0);
    if (w <= 0 || h <= 0) return;
    picture_4_3_part(screen, w, h, picture_box{0, 0, PICTURE_4_3_W, PICTURE_4_3_H}, out->data());
}

picture_box picture_4_3_box_of(int w, int h, const picture_box& screen_box) {
    // Screen column x fills the picture's columns x * 640 / w up to the
    // next's; screen row y the rows from y * 480 / h rounded up to the next's.
    const int x0 = screen_box.x * PICTURE_4_3_W / w, x1 = (screen_box.x + screen_box.w) * PICTURE_4_3_W / w;
    const int y0 = (screen_box.y * PICTURE_4_3_H + h - 1) / h;
    const int y1 = ((screen_box.y + screen_box.h) * PICTURE_4_3_H + h - 1) / h;
    return picture_box{x0, y0, x1 - x0, y1 - y0};
}
