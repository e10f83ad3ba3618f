// BIOS text screen services.
#include "g2.h"

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

// Keeps a text cursor and writes characters at it, and answers a few BIOS interrupt numbers
// through the same video, keyboard and mouse calls. Strings and boxes go through bios_putch, which
// writes and then moves the cursor, so they leave it after their last character. setmode, which
// clear_screen and intcall also use, calls setmode_step, when set, before the mode changes.
void (*setmode_step)(int mode) = nullptr;

int setmode(int m) {
    if (setmode_step) setmode_step(m);
    video_set_mode(m & 0xFF);
    return m;
}

int getmode() { return video_get_mode() & 0xFF; }

// Setting the current mode again is what blanks the screen, so the setmode_step hook runs here
// too.
void clear_screen() { setmode(getmode()); }

void setcurs(int row, int col, int /*pg*/) { video_set_cursor(row & 0xFF, col & 0xFF); }

void getcurs(int* pr, int* pc, int /*pg*/) {
    int r = 0, c = 0;
    video_get_cursor(&r, &c);
    *pr = r & 0xFF;
    *pc = c & 0xFF;
}

void bios_putch(int ch, int at) {
    video_write_char(static_cast<uint8_t>(ch), static_cast<uint8_t>(at));
    int row = 0, col = 0;
    getcurs(&row, &col, 0);
    if (col < 79) {
        ++col;
    } else if (row < 24) {
        ++row;
        col = 0;
    } else {
        // After the last cell, (24, 79), the cursor returns to the top left; nothing scrolls.
        row = 0;
        col = 0;
    }
    setcurs(row, col, 0);
}

void bios_putstr(const char* s, int at) {
    for (; *s; ++s) bios_putch(static_cast<unsigned char>(*s), at);
}

void xy_putch(int row, int col, int ch, int at) {
    setcurs(row, col, 0);
    bios_putch(ch, at);
}

void xy_putstr(int row, int col, const char* s, int at) {
    setcurs(row, col, 0);
    bios_putstr(s, at);
}

// len and ht count the inside only: from row 2, column 3 with len 10 and ht 4, the right side is
// at column 14 and the bottom at row 7. With child set the top corners are tees, which join the
// box to a line above it.
void makebox(int row, int col, int len, int ht, int child) {
    setcurs(row, col, 0);
    bios_putch(child ? 194 : 218, ATTR_NORMAL);
    for (int i = 0; i < len; ++i) bios_putch(196, ATTR_NORMAL);
    bios_putch(child ? 194 : 191, ATTR_NORMAL);
    for (int r = row + 1; r <= row + ht; ++r) {
        xy_putch(r, col, 179, ATTR_NORMAL);
        xy_putch(r, col + len + 1, 179, ATTR_NORMAL);
    }
    setcurs(row + ht + 1, col, 0);
    bios_putch(192, ATTR_NORMAL);
    for (int i = 0; i < len; ++i) bios_putch(196, ATTR_NORMAL);
    bios_putch(217, ATTR_NORMAL);
}

// Works on a copy, so in and out may be the same block. A number or function without a case comes
// back with only the two flags cleared.
void intcall(reg* in, reg* out, int number) {
    reg r = *in;
    r.r_flags = static_cast<int16_t>(r.r_flags & ~0x0300);  // trap and interrupt flags clear
    int ah = (r.r_ax >> 8) & 0xFF, al = r.r_ax & 0xFF;
    switch (number) {
    case 0x10:
        switch (ah) {
        case 0x00: setmode(al); break;
        case 0x02: video_set_cursor((r.r_dx >> 8) & 0xFF, r.r_dx & 0xFF); break;
        case 0x03: {
            int row = 0, col = 0;
            video_get_cursor(&row, &col);
            r.r_dx = static_cast<int16_t>((row << 8) | col);
            break;
        }
        case 0x09:
            for (int i = 0; i < (r.r_cx & 0xFFFF) && i < 2000; ++i)
                video_write_char(static_cast<uint8_t>(al), static_cast<uint8_t>(r.r_bx));
            break;
        case 0x0C: video_ega_write_pixel(r.r_cx, r.r_dx, static_cast<uint8_t>(al)); break;
        case 0x0D: r.r_ax = static_cast<int16_t>((r.r_ax & 0xFF00) | video_ega_read_pixel(r.r_cx, r.r_dx)); break;
        case 0x0F: r.r_ax = static_cast<int16_t>((r.r_ax & 0xFF00) | (video_get_mode() & 0xFF)); break;
        default: break;
        }
        break;
    case 0x16:
        if (ah == 0x01) {
            // The answer is the zero flag, 0x40: clear when a key waits, set when none does.
            if (bios_key_available())
                r.r_flags = static_cast<int16_t>(r.r_flags & ~0x40);
            else
                r.r_flags = static_cast<int16_t>(r.r_flags | 0x40);
        }
        break;
    case 0x33: {
        int ax = r.r_ax, bx = r.r_bx, cx = r.r_cx, dx = r.r_dx;
        mouse_driver_call(&ax, &bx, &cx, &dx);
        r.r_ax = static_cast<int16_t>(ax);
        r.r_bx = static_cast<int16_t>(bx);
        r.r_cx = static_cast<int16_t>(cx);
        r.r_dx = static_cast<int16_t>(dx);
        break;
    }
    default: break;
    }
    *out = r;
}
