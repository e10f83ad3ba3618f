// The video adapter: the text cells, the CGA frame buffer and the EGA
// planes with the BIOS calls on them, and what the screen showed when the
// back end and the polls last looked.
#include "machine.h"
#include "machine_feed.h"
#include "render.h"
#include "screen_changes.h"
#include "speaker.h"
#include "video.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct text_cell {
    uint8_t ch = 32;
    uint8_t attr = 7;
};
std::array<text_cell, TEXT_COLS * TEXT_ROWS> text_cells;
std::array<uint8_t, CGA_BYTES> cga_memory{};
std::array<std::array<uint8_t, EGA_PLANE_BYTES>, 4> ega_planes{};
int video_mode = 3;
int cursor_row = 0;
int cursor_col = 0;
// Counts the calls that may change the mode, the cursor or video memory
// (the memory's address handed out counts as one): the screen compared
// with what was seen is only compared again when this has moved.
uint64_t video_touches = 0;

bool is_text_mode(int mode) { return mode <= 3 || mode == 7; }

// What the screen showed when machine_screen_changed last looked.
struct screen_seen {
    uint64_t touches = UINT64_MAX;   // video_touches when this was taken
    int mode = -1;
    int cursor_row = -1, cursor_col = -1;
    bool pointer = false;
    int pointer_x = -1, pointer_y = -1;
    std::array<text_cell, TEXT_COLS * TEXT_ROWS> text{};
    std::array<uint8_t, CGA_BYTES> cga{};
    std::array<std::array<uint8_t, EGA_PLANE_BYTES>, 4> ega{};
};
screen_seen seen;

screen_seen at_poll;   // what the screen showed at the program's previous poll
screen_seen recorded;  // what the screen showed when a recording last looked

void clear_text_cells() {
    for (auto& c : text_cells) c = text_cell{};
}

void scroll_text_up() {
    std::memmove(&text_cells[0], &text_cells[TEXT_COLS], sizeof(text_cell) * TEXT_COLS * (TEXT_ROWS - 1));
    for (int c = 0; c < TEXT_COLS; ++c) text_cells[(TEXT_ROWS - 1) * TEXT_COLS + c] = text_cell{};
}

// Marks the rendered rows [first, end) in `rows` (none kept when null).
void mark_rows(uint8_t* rows, int first, int end) {
    if (!rows) return;
    for (int y = std::max(first, 0); y < std::min(end, SCREEN_ROWS); ++y) rows[y] = 1;
}

// Marks the rendered rows whose displayed memory differs between `was` and
// the memory now (the screen in `mode`).
void mark_changed_rows(const screen_seen& was, int mode, uint8_t* rows) {
    if (is_text_mode(mode)) {
        for (int r = 0; r < TEXT_ROWS; ++r)
            if (std::memcmp(&was.text[r * TEXT_COLS], &text_cells[r * TEXT_COLS], sizeof(text_cell) * TEXT_COLS) != 0)
                mark_rows(rows, r * 8, r * 8 + 8);
        return;
    }
    for (int y = 0; y < SCREEN_H; ++y) {
        bool differs = false;
        if (mode == 13) {
            for (int p = 0; p < 4 && !differs; ++p) differs = std::memcmp(&was.ega[p][y * 40], &ega_planes[p][y * 40], 40) != 0;
        } else {
            const int offset = cga_offset(0, y);
            differs = std::memcmp(&was.cga[offset], &cga_memory[offset], 80) != 0;
        }
        if (differs) rows[y] = 1;
    }
}

// The mode, the text cursor and the displayed memory against `was`, which
// takes them; true when they differed. `rows`, when given, gets the rendered
// rows that may differ marked.
bool video_differs(screen_seen& was, uint8_t* rows = nullptr) {
    if (was.touches == video_touches) return false;
    was.touches = video_touches;
    bool changed = false;
    if (was.mode != video_mode) {
        was.mode = video_mode;
        changed = true;
        mark_rows(rows, 0, SCREEN_ROWS);
    }
    if (is_text_mode(video_mode)) {
        if (was.cursor_row != cursor_row || was.cursor_col != cursor_col) {
            mark_rows(rows, was.cursor_row * 8, was.cursor_row * 8 + 8);
            mark_rows(rows, cursor_row * 8, cursor_row * 8 + 8);
            was.cursor_row = cursor_row;
            was.cursor_col = cursor_col;
            changed = true;
        }
    }
    const bool memory_differs = is_text_mode(video_mode) ? std::memcmp(&was.text, &text_cells, sizeof text_cells) != 0
                                : video_mode == 13     ? std::memcmp(&was.ega, &ega_planes, sizeof ega_planes) != 0
                                                       : std::memcmp(&was.cga, &cga_memory, sizeof cga_memory) != 0;
    if (!memory_differs) return changed;
    if (rows) mark_changed_rows(was, video_mode, rows);
    if (is_text_mode(video_mode))
        was.text = text_cells;
    else if (video_mode == 13)
        was.ega = ega_planes;
    else
        was.cga = cga_memory;
    return true;
}

// The driver's pointer as the picture shows it: whether it is shown, and
// where: the cell in a text mode, the pixel in a graphics mode, or nowhere
// when the host draws a graphics mode's pointer (-1).
struct pointer_shown {
    bool visible;
    int x, y;
};

pointer_shown pointer_in_picture(bool graphics_pointer) {
    if (!(machine_mouse_in_use() && machine_mouse_pointer_visible())) return {false, -1, -1};
    int x = 0, y = 0;
    machine_mouse_position(&x, &y);
    if (is_text_mode(video_mode)) return {true, x / 8, y / 8};
    if (!graphics_pointer) return {true, -1, -1};
    return {true, x, y};
}

bool pointer_differs(const screen_seen& was, const pointer_shown& p) {
    return p.visible != was.pointer || p.x != was.pointer_x || p.y != was.pointer_y;
}

// The rendered rows that the pointer `p` covers, as pointer_in_picture gives it.
void mark_pointer_rows(const pointer_shown& p, bool text, uint8_t* rows) {
    if (!p.visible || p.y < 0) return;
    if (text)
        mark_rows(rows, p.y * 8, p.y * 8 + 8);
    else
        mark_rows(rows, p.y, p.y + POINTER_ARROW_ROWS);
}

}  // namespace

namespace {

struct kept_video {
    bool kept = false;
    int mode = 3, cursor_row = 0, cursor_col = 0;
    std::array<text_cell, TEXT_COLS * TEXT_ROWS> text{};
    std::array<uint8_t, CGA_BYTES> cga{};
    std::array<std::array<uint8_t, EGA_PLANE_BYTES>, 4> ega{};
};
kept_video kept;

}  // namespace

void machine_video_keep() {
    kept = kept_video{true, video_mode, cursor_row, cursor_col, text_cells, cga_memory, ega_planes};
}

void machine_video_put_back() {
    if (!kept.kept) return;
    ++video_touches;
    video_mode = kept.mode;
    cursor_row = kept.cursor_row;
    cursor_col = kept.cursor_col;
    text_cells = kept.text;
    cga_memory = kept.cga;
    ega_planes = kept.ega;
    kept.kept = false;
}

void machine_video_start() {
    video_set_mode(3);
    seen = screen_seen{};
    at_poll = screen_seen{};
    recorded = screen_seen{};
}

bool machine_video_changed_since_poll() { return video_differs(at_poll); }

void video_set_mode(int mode) {
    ++video_touches;
    video_mode = mode & 0x7F;
    clear_text_cells();
    cga_memory.fill(0);
    for (auto& p : ega_planes) p.fill(0);
    cursor_row = 0;
    cursor_col = 0;
}

int video_get_mode() { return video_mode; }

bool video_graphics_mode() { return video_mode == 4 || video_mode == 5 || video_mode == 13; }

void video_set_cursor(int row, int col) {
    ++video_touches;
    cursor_row = row & 0xFF;
    cursor_col = col & 0xFF;
}

void video_get_cursor(int* row, int* col) {
    *row = cursor_row;
    *col = cursor_col;
}

void video_write_char(uint8_t ch, uint8_t attr) {
    ++video_touches;
    if (!is_text_mode(video_mode)) return;
    if (cursor_row >= TEXT_ROWS || cursor_col >= TEXT_COLS) return;
    text_cells[cursor_row * TEXT_COLS + cursor_col] = text_cell{ch, attr};
}

void video_teletype(uint8_t ch) {
    if (ch == 7) {
        speaker_bell();
        return;
    }
    if (!is_text_mode(video_mode)) return;
    ++video_touches;
    if (cursor_row >= TEXT_ROWS) cursor_row = TEXT_ROWS - 1;
    if (cursor_col >= TEXT_COLS) cursor_col = TEXT_COLS - 1;
    switch (ch) {
    case 13: cursor_col = 0; return;
    case 8: if (cursor_col > 0) --cursor_col; return;
    case 10: cursor_col = 0; break;
    default:
        text_cells[cursor_row * TEXT_COLS + cursor_col].ch = ch;
        if (++cursor_col < TEXT_COLS) return;
        cursor_col = 0;
        break;
    }
    if (++cursor_row >= TEXT_ROWS) {
        scroll_text_up();
        cursor_row = TEXT_ROWS - 1;
    }
}

uint8_t video_text_char(int row, int col) { return text_cells[row * TEXT_COLS + col].ch; }
uint8_t video_text_attr(int row, int col) { return text_cells[row * TEXT_COLS + col].attr; }

uint8_t* video_cga_memory() {
    ++video_touches;
    return cga_memory.data();
}

uint8_t* video_ega_plane(int plane) {
    ++video_touches;
    return ega_planes[plane & 3].data();
}

const uint8_t* video_cga_view() { return cga_memory.data(); }
const uint8_t* video_ega_plane_view(int plane) { return ega_planes[plane & 3].data(); }

void video_ega_write_pixel(int x, int y, uint8_t value) {
    ++video_touches;
    if (x < 0 || x >= SCREEN_W || y < 0 || y >= SCREEN_H) return;
    int offset = y * 40 + x / 8;
    uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
    bool xor_mode = value & 0x80;
    for (int p = 0; p < 4; ++p) {
        bool bit = (value >> p) & 1;
        uint8_t& b = ega_planes[p][offset];
        if (xor_mode) {
            if (bit) b ^= mask;
        } else {
            b = bit ? (b | mask) : (b & ~mask);
        }
    }
}

uint8_t video_ega_read_pixel(int x, int y) {
    if (x < 0 || x >= SCREEN_W || y < 0 || y >= SCREEN_H) return 0;
    int offset = y * 40 + x / 8;
    uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
    uint8_t v = 0;
    for (int p = 0; p < 4; ++p)
        if (ega_planes[p][offset] & mask) v |= static_cast<uint8_t>(1 << p);
    return v;
}

uint8_t video_pixel(int x, int y) {
    if (x < 0 || x >= SCREEN_W || y < 0 || y >= SCREEN_H) return 0;
    if (video_mode == 13) return video_ega_read_pixel(x, y);
    if (video_mode == 4 || video_mode == 5) return (cga_memory[cga_offset(x, y)] >> ((3 - (x % 4)) * 2)) & 3;
    return 0;
}

bool machine_screen_may_differ(bool graphics_pointer) {
    return seen.touches != video_touches || pointer_differs(seen, pointer_in_picture(graphics_pointer));
}

bool machine_screen_changed(bool graphics_pointer, uint8_t* rows) {
    const pointer_shown p = pointer_in_picture(graphics_pointer);
    const bool changed = pointer_differs(seen, p);
    if (changed && rows) {
        // The pointer's rows where it was (in the mode seen then) and where it is.
        mark_pointer_rows(pointer_shown{seen.pointer, seen.pointer_x, seen.pointer_y}, is_text_mode(seen.mode), rows);
        mark_pointer_rows(p, is_text_mode(video_mode), rows);
    }
    seen.pointer = p.visible;
    seen.pointer_x = p.x;
    seen.pointer_y = p.y;
    return video_differs(seen, rows) || changed;
}


bool machine_screen_changed_for_recording(uint8_t* rows, bool afresh) {
    if (afresh) recorded = screen_seen{};
    return video_differs(recorded, rows);
}
