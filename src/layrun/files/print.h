#pragma once
// File > Print: the layout picture as bit-image graphics for an Epson or IBM
// compatible dot-matrix printer. Every pixel is a block of 3 x 3 dots whose
// pattern stands for its colour; two screen rows make a band of 6 dot rows.
#include <cstdint>

constexpr int BAND_COLUMNS = 960;

// Dot patterns: for each colour, three printer columns for a pixel in an even
// screen row, then three for one in an odd row (bit 7 the top pin).
extern uint8_t dither_table[16][6];

void print_screen();
// One band: the graphics command, its 960 columns and the feed.
void send_band(const uint8_t* band);
void band_feed();
void printer_reset();
// Sends one byte when the printer is ready; while it is not, Esc gives up
// the rest of the job.
void printer_byte(uint8_t b);
int printer_ready();
