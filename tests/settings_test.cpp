// "layrun.ini": reading, the fall-back for damaged files, and writing.
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test sets up a scratch folder with start_machine, calls load_settings or save_defaults, and
// checks the global settings or the bytes of layrun.ini. The settings, the layout and the plane
// buffers are globals that outlive a single load, so tests that may load display 13 release the
// buffers before they end.
struct expected {
    int display, pointing, printer, ratio;
    const char* path;
    bool planes;
};

// Looks at the first and last plane buffer, so a load that fills only part of the set fails
// whichever way planes is set.
void expect_settings(const expected& e, const std::string& what) {
    EXPECT_EQ(display_mode, e.display) << what;
    EXPECT_EQ(pointing_device, e.pointing) << what;
    EXPECT_EQ(printer_type, e.printer) << what;
    EXPECT_EQ(time_ratio, e.ratio) << what;
    EXPECT_STREQ(data_path, e.path) << what;
    EXPECT_EQ(plane_buffers[0] != nullptr, e.planes) << what;
    EXPECT_EQ(plane_buffers[3] != nullptr, e.planes) << what;
}

const expected defaults = {5, 0, 0, 4, "B:", false};

// A bad display, pointing or printer byte, or a file one byte short, discards the whole file:
// "pointing 2" also holds display 13 and ratio 6, yet display 5 and ratio 4 are expected. A ratio
// below 4 becomes 4, while 11 and 255 stay although they are large.
TEST(Settings, ReadingCases) {
    std::string long_path(80, 'p');  // no terminating zero inside the field
    struct {
        const char* name;
        std::map<std::string, std::string> files;
        expected want;
    } cases[] = {
        {"no file", {}, defaults},
        {"EGA with planes", {{"layrun.ini", settings_bytes(13, 0, 1, 7, "C:\\TRAINS")}}, {13, 0, 1, 7, "C:\\TRAINS", true}},
        {"ratio 0 reads as 4", {{"layrun.ini", settings_bytes(5, 0, 0, 0)}}, {5, 0, 0, 4, "B:", false}},
        {"ratio 3 reads as 4", {{"layrun.ini", settings_bytes(5, 0, 0, 3)}}, {5, 0, 0, 4, "B:", false}},
        {"ratio 11 stays", {{"layrun.ini", settings_bytes(5, 0, 0, 11)}}, {5, 0, 0, 11, "B:", false}},
        {"ratio 255 stays", {{"layrun.ini", settings_bytes(5, 0, 0, 255)}}, {5, 0, 0, 255, "B:", false}},
        {"short file", {{"layrun.ini", settings_bytes(13, 0, 1, 7).substr(0, 83)}}, defaults},
        {"empty file", {{"layrun.ini", ""}}, defaults},
        {"display 4", {{"layrun.ini", settings_bytes(4, 0, 0, 6)}}, defaults},
        {"pointing 2", {{"layrun.ini", settings_bytes(13, 2, 0, 6)}}, defaults},
        {"printer 7", {{"layrun.ini", settings_bytes(13, 0, 7, 6)}}, defaults},
        {"path without end", {{"layrun.ini", std::string("\x05\x00\x00\x05", 4) + long_path}},
         {5, 0, 0, 5, "ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp", false}},
    };
    for (const auto& c : cases) {
        start_machine("", c.files);
        load_settings();
        expect_settings(c.want, c.name);
        // Without this, the planes of the display 13 case could still be there when the next case
        // expects null.
        release_plane_buffers();
    }
}

TEST(Settings, StartLeavesAnEmptyLayout) {
    start_machine("", {{"layrun.ini", settings_bytes(13, 0, 0, 4)}});
    // Dirty values first, so that the checks below prove load_settings clears the layout and did
    // not just find it empty.
    layout.track_grid[5] = 3;
    layout.screen_image[100] = 7;
    load_settings();
    for (uint8_t b : layout.track_grid) ASSERT_EQ(b, CELL_EMPTY);
    for (int k = 0; k < SWITCH_LETTERS; ++k) {
        EXPECT_FALSE(letter_in_use(k));
        EXPECT_EQ(layout.label_pos[k][0], 0xFF);
    }
    EXPECT_EQ(layout.screen_image[100], 0);
    EXPECT_STREQ(layout.layout_name, "");
    release_plane_buffers();
}

// save_defaults returns -1 on success and 0 on failure.
TEST(Settings, SaveWritesEightyFourBytesAndReadsBack) {
    start_machine("");
    load_settings();
    display_mode = 13;
    pointing_device = 0;
    printer_type = 1;
    time_ratio = 9;
    std::strcpy(data_path, "D:\\LAYOUT");   // 9 characters
    EXPECT_EQ(save_defaults(), -1);
    std::string bytes = read_scratch_file("layrun.ini");
    ASSERT_EQ(bytes.size(), 84u);
    EXPECT_EQ(bytes, settings_bytes(13, 0, 1, 9, "D:\\LAYOUT"));
    // Four setting bytes and nine path characters fill 13 bytes; the other 71 of the 84 must be
    // zero.
    EXPECT_EQ(bytes.substr(13), std::string(71, '\0'));
    // Move the globals away from the saved values, so that 13 and 9 can only come from the file.
    display_mode = 5;
    time_ratio = 4;
    load_settings();
    expect_settings({13, 0, 1, 9, "D:\\LAYOUT", true}, "read back");
    release_plane_buffers();
}

TEST(Settings, SaveFailureKeepsTheOldFile) {
    start_machine("", {{"layrun.ini", settings_bytes(5, 0, 0, 6)}});
    load_settings();
    // A ratio unlike the file's 6, so that a write that got through would show in the bytes.
    time_ratio = 8;
    // A directory where the temporary file would go makes the write fail.
    std::string blocker = scratch_dir() + "/layrun.ini.tmp-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
    EXPECT_EQ(save_defaults(), 0);
    EXPECT_EQ(read_scratch_file("layrun.ini"), settings_bytes(5, 0, 0, 6));
    rmdir(blocker.c_str());
}

}  // namespace
