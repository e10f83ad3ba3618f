// File > Print: the byte stream for Epson and IBM compatible printers, the
// dot patterns of the colours, cancelling, and a printer that never gets
// ready, run in this process on scripted input.
#include "g2/g2.h"
#include "harness.h"
#include "layrun/config/settings.h"
#include "layrun/files/print.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// `script` answers the print; the machine then runs on long enough for
// every band (each looks at the keyboard once).
void start(const std::string& script, int mode, int printer, const std::string& destination = "out.prn") {
    release_plane_buffers();
    start_machine(script + "wait 2000\n", {{"layrun.ini", settings_bytes(static_cast<uint8_t>(mode), 0, static_cast<uint8_t>(printer), 4)}},
                  {"--printer", destination});
    load_settings();
}

void print() {
    try {
        print_screen();
    } catch (const program_exit&) {
        ADD_FAILURE() << "the script ended inside the print";
    }
}

// A picture in `mode` with pixel (x, y) in `colour`, saved as the tools save it.
void picture_with(int mode, int x, int y, int colour) {
    setmode(mode);
    if (colour) point(x, y, colour, 0);
    save_display(layout.screen_image);
    setmode(3);
}

size_t band_bytes(int printer) { return 4 + 960 + (printer == 1 ? 7 : 5); }

TEST(Print, StreamOfAnEmptyPictureForBothPrinters) {
    for (int printer : {0, 1}) {
        SCOPED_TRACE(printer);
        start("key Space\n", 5, printer);
        picture_with(5, 0, 0, 0);
        print();
        const std::string b = read_scratch_file("out.prn");
        ASSERT_EQ(b.size(), 100 * band_bytes(printer) + 4);
        const std::string start_of_band = "\x1B\x4C\xC0\x03";
        const std::string feed = printer == 1 ? std::string("\x1B\x41\x06\x1B\x32\r\n") : std::string("\x1B\x41\x06\r\n");
        for (size_t band = 0; band < 100; ++band) {
            const size_t at = band * band_bytes(printer);
            ASSERT_EQ(b.substr(at, 4), start_of_band) << band;
            ASSERT_EQ(b.substr(at + 4, 960), std::string(960, '\0')) << band;
            ASSERT_EQ(b.substr(at + 964, feed.size()), feed) << band;
        }
        EXPECT_EQ(b.substr(b.size() - 4), "\x1B\x4D\x1B\x32");
        EXPECT_FALSE(read_scratch_file("out.prn.png").empty()) << "the page as a picture beside it";
    }
}

TEST(Print, ColoursBecomeTheirDotPatterns) {
    const struct {
        int mode, x, y, colour;
        uint8_t columns[3];   // printer columns 3x .. 3x + 2 of the pixel's band
    } cases[] = {
        {13, 0, 0, 15, {0xE0, 0xE0, 0xE0}},   // even row: pins 7-5
        {13, 0, 1, 15, {0x1C, 0x1C, 0x1C}},   // odd row: pins 4-2
        {13, 5, 2, 6, {0x20, 0x40, 0x80}},    // the diagonal
        {13, 7, 3, 12, {0x1C, 0x08, 0x1C}},   // H, odd row
        {5, 10, 0, 2, {0x40, 0xE0, 0x40}},    // CGA colour 2 prints as the plus
        {5, 10, 0, 3, {0xE0, 0xE0, 0xE0}},    // CGA colour 3 solid
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " colour " + std::to_string(c.colour));
        start("key Space\n", c.mode, 0);
        picture_with(c.mode, c.x, c.y, c.colour);
        print();
        const std::string b = read_scratch_file("out.prn");
        const size_t band = static_cast<size_t>(c.y / 2) * band_bytes(0) + 4;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(static_cast<uint8_t>(b[band + 3 * c.x + k]), c.columns[k]) << "column " << k;
        int lit = 0;
        for (size_t i = 0; i < b.size() - 4; i += band_bytes(0))
            for (size_t k = 4; k < 964; ++k) lit += b[i + k] != 0;
        EXPECT_EQ(lit, 3 - (c.columns[0] == 0) - (c.columns[1] == 0) - (c.columns[2] == 0)) << "nothing else";
    }
    // Both rows of a band together: pixel (0, 0) and (0, 1) of colour 15.
    start("key Space\n", 13, 0);
    setmode(13);
    point(0, 0, 15, 0);
    point(0, 1, 15, 0);
    save_display(layout.screen_image);
    setmode(3);
    print();
    const std::string b = read_scratch_file("out.prn");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(static_cast<uint8_t>(b[4 + k]), 0xFC);
}

TEST(Print, EscBeforeTheFirstBandSendsOnlyTheEnd) {
    // Both keys wait when the print starts: Space answers "Ready Printer",
    // Esc is seen before the first band.
    start("key Space\nkey Esc\n", 5, 0);
    picture_with(5, 0, 0, 3);
    pause_ms(100);
    print();
    const std::string b = read_scratch_file("out.prn");
    EXPECT_TRUE(b == "\x1B\x4D\x1B\x32") << b.size() << " bytes";
}

TEST(Print, ProgressShowsTheRowOfTheBand) {
    // Esc waits until the band of row 0 and then some have been sent; the
    // dump on the way sees the progress line.
    start("key Space\ndump progress.txt\nkey Esc\n", 5, 0);
    picture_with(5, 0, 0, 0);
    print();
    const std::string text = read_scratch_file("progress.txt");
    EXPECT_NE(text.find("Press <Esc> to cancel."), std::string::npos);
    EXPECT_NE(text.find("Printing at Line "), std::string::npos);
    const size_t bands = (read_scratch_file("out.prn").size() - 4) / band_bytes(0);
    EXPECT_GE(bands, 1u);
    EXPECT_LT(bands, 100u) << "Esc stopped it between bands";
}

TEST(Print, PrinterThatNeverGetsReadyCanBeLeftWithEsc) {
    // A file in a folder that is not there: the printer is never ready; Esc
    // gives up the wait and the program goes on.
    start("key Space\nwait 200\ndump waiting.txt\nkey Esc\n", 5, 0, "no-such-folder/out.prn");
    picture_with(5, 0, 0, 3);
    print();
    EXPECT_NE(read_scratch_file("waiting.txt").find("Printer not ready: press <Esc> to stop."), std::string::npos);
    EXPECT_EQ(getmode(), 3);
}

}  // namespace
