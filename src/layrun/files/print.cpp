// File > Print.
#include "print.h"

#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "platform/printer.h"
#include "platform/video.h"

#include <cstring>

uint8_t dither_table[16][6];

namespace {

// The even-row columns of each colour; the odd-row ones are these shifted
// down three pins.
const uint8_t even_columns[16][3] = {
    {0x00, 0x00, 0x00},  // 0 blank
    {0xE0, 0xA0, 0xE0},  // 1 ring
    {0x40, 0xA0, 0x40},  // 2 diamond
    {0xE0, 0x60, 0x20},  // 3 triangle
    {0xE0, 0x00, 0xE0},  // 4 two vertical bars
    {0xA0, 0x40, 0xA0},  // 5 cross
    {0x20, 0x40, 0x80},  // 6 diagonal
    {0xA0, 0xA0, 0xA0},  // 7 two horizontal bars
    {0x00, 0x40, 0x00},  // 8 centre dot
    {0xE0, 0x20, 0xE0},  // 9 cup
    {0x40, 0xE0, 0x40},  // 10 plus
    {0xE0, 0x60, 0xA0},  // 11
    {0xE0, 0x40, 0xE0},  // 12 H
    {0xA0, 0x00, 0xA0},  // 13 four corners
    {0x80, 0xE0, 0x80},  // 14 T
    {0xE0, 0xE0, 0xE0},  // 15 solid
};
// In CGA the three colours print as ring, plus and solid.
const uint8_t cga_columns[3][3] = {{0xE0, 0xA0, 0xE0}, {0x40, 0xE0, 0x40}, {0xE0, 0xE0, 0xE0}};

const uint8_t band_start[] = {27, 76, 192, 3};
const uint8_t epson_feed[] = {27, 65, 6, 13, 10};
const uint8_t ibm_feed[] = {27, 65, 6, 27, 50, 13, 10};
const uint8_t end_of_job[] = {27, 77, 27, 50};

bool gave_up = false;    // the user left the wait for a printer that is not ready
bool told_busy = false;  // the "not ready" line is on the screen

void set_pattern(int colour, const uint8_t* even) {
    for (int k = 0; k < 3; ++k) {
        dither_table[colour][k] = even[k];
        dither_table[colour][3 + k] = static_cast<uint8_t>(even[k] >> 3);
    }
}

void fill_dither_table() {
    for (int c = 0; c < 16; ++c) set_pattern(c, even_columns[c]);
    if (!is_ega())
        for (int c = 1; c <= 3; ++c) set_pattern(c, cga_columns[c - 1]);
}

// The colour of pixel (x, y) of the saved layout picture.
int picture_colour(int x, int y) {
    if (is_ega()) {
        const uint8_t b = layout.screen_image[shadow_offset(x, y)];
        return x % 2 == 0 ? b >> 4 : b & 15;
    }
    const uint8_t b = layout.screen_image[cga_offset(x, y)];
    return (b >> ((3 - x % 4) * 2)) & 3;
}

void make_band(int y, uint8_t* band) {
    for (int x = 0; x < 320; ++x)
        for (int k = 0; k < 3; ++k) band[3 * x + k] = dither_table[picture_colour(x, y)][k];
    for (int x = 0; x < 320; ++x)
        for (int k = 0; k < 3; ++k) band[3 * x + k] |= dither_table[picture_colour(x, y + 1)][3 + k];
}

void send(const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) printer_byte(bytes[i]);
}

// Esc (or with the mouse the right button) stops the printing between bands.
bool cancelled() {
    if (kbhit() && egetcnb() == KEY_ESC) return true;
    return using_mouse() && mouse_click_key() == KEY_ESC;
}

}  // namespace

int printer_ready() { return (printer_status() & 0x80) ? 1 : 0; }

void printer_byte(uint8_t b) {
    while (!printer_ready()) {
        // A printer that does not become ready is waited for until the user
        // gives up with Esc; the rest of the job is then dropped.
        if (gave_up) return;
        if (!told_busy) {
            xy_putstr(14, 20, "Printer not ready: press <Esc> to stop.", ATTR_REVERSE);
            told_busy = true;
        }
        if (kbhit() && egetcnb() == KEY_ESC) {
            gave_up = true;
            return;
        }
    }
    if (told_busy) {
        xy_putstr(14, 20, "                                       ", ATTR_NORMAL);
        told_busy = false;
    }
    printer_send(b);
}

void band_feed() {
    if (printer_type == 1)
        send(ibm_feed, sizeof ibm_feed);
    else
        send(epson_feed, sizeof epson_feed);
}

void send_band(const uint8_t* band) {
    send(band_start, sizeof band_start);
    send(band, BAND_COLUMNS);
    band_feed();
}

void printer_reset() { send(end_of_job, sizeof end_of_job); }

void print_screen() {
    fill_dither_table();
    setmode(MODE_TEXT);
    xy_putstr(10, 20, "Ready Printer, Press Any Key to Continue.", ATTR_NORMAL);
    egetcnb();
    gave_up = false;
    told_busy = false;
    printer_job_begin(printer_type == 1 ? PRINTER_IBM : PRINTER_EPSON);
    static uint8_t band[BAND_COLUMNS];
    for (int y = 0; y < 200 && !gave_up; y += 2) {
        if (cancelled()) break;
        xy_putstr(10, 20, "Press <Esc> to cancel.                    ", ATTR_NORMAL);
        xy_putstr(12, 20, "Printing at Line ", ATTR_NORMAL);
        bios_putnum(static_cast<unsigned>(y), ATTR_NORMAL);
        make_band(y, band);
        send_band(band);
    }
    printer_reset();
    // A job that fails only at its end (the file cannot take its place) is a
    // printer that did not take the page: the user is told as for one that
    // fails on the way, unless already told and stopped there.
    if (printer_job_end() != 0 && !gave_up) {
        xy_putstr(14, 20, "Printer not ready: press <Esc> to stop.", ATTR_REVERSE);
        while (egetcnb() != KEY_ESC) {
        }
    }
    setmode(MODE_TEXT);
}
