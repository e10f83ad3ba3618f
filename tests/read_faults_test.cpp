// Every reader against a failing disk: a read fails at the start, in the
// middle and at the end of each file (the fault seam of platform/fault_seam.h),
// and each case checks that the program does what it does for a file it
// cannot use, that the file is left alone, and that the next command reads
// it. pixedit's review and the copy behind pixsmith's append are read-fault
// cases of their writers' tables (write_faults_test.cpp).
#include "fault_injection.h"
#include "g2/g2.h"
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/editor/library.h"
#include "layrun/files/layout_file.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"
#include "layrun/shell/title.h"
#include "layrun/sim/auto_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- layrun.ini

TEST(ReadFaults, SettingsThatCannotBeReadGiveTheDefaults) {
    const std::string file = settings_bytes(13, 0, 1, 7, "C:\\TRAINS");
    for (long after : {0L, 1L, 3L, 4L, 40L, 83L}) {
        SCOPED_TRACE(after);
        release_plane_buffers();
        start_machine("", {{"layrun.ini", file}});
        dos_fail_next(dos_step::read, after);
        load_settings();
        EXPECT_FALSE(dos_fault_armed()) << "the step was taken";
        EXPECT_EQ(display_mode, 5);
        EXPECT_EQ(printer_type, 0);
        EXPECT_EQ(time_ratio, 4);
        EXPECT_STREQ(data_path, "B:");
        EXPECT_EQ(plane_buffers[0], nullptr);
        EXPECT_EQ(read_scratch_file("layrun.ini"), file);
        // Read again, the file gives its settings.
        load_settings();
        EXPECT_EQ(display_mode, 13);
        EXPECT_EQ(printer_type, 1);
        EXPECT_EQ(time_ratio, 7);
        EXPECT_STREQ(data_path, "C:\\TRAINS");
        release_plane_buffers();
    }
}

// ---------------------------------------------------------------- NAME.LYT and NAME.SCR

void fill_layout() {
    for (int col = 0; col < GRID_COLS; ++col)
        for (int row = 0; row < GRID_ROWS; ++row) grid_cell(col, row) = static_cast<uint8_t>((2 * col + row) % 13);
    for (int k = 0; k < SWITCH_LETTERS; ++k) {
        layout.switch_pos[k][0] = static_cast<uint8_t>(k);
        layout.switch_pos[k][1] = static_cast<uint8_t>(k + 5);
        layout.label_pos[k][0] = static_cast<uint8_t>(k + 1);
        layout.label_pos[k][1] = static_cast<uint8_t>(k + 6);
    }
    for (int i = 0; i < SCREEN_IMAGE_BYTES; ++i) layout.screen_image[i] = static_cast<uint8_t>(i * 13 + 1);
}

// The model as the layout file keeps it: columns 0..38 of the grid (a load
// leaves column 39 as it was) and both tables.
std::string model_bytes() {
    return std::string(reinterpret_cast<const char*>(layout.track_grid), (GRID_COLS - 1) * GRID_ROWS) +
           std::string(reinterpret_cast<const char*>(layout.switch_pos), sizeof layout.switch_pos) +
           std::string(reinterpret_cast<const char*>(layout.label_pos), sizeof layout.label_pos);
}

std::string image_bytes() { return std::string(reinterpret_cast<const char*>(layout.screen_image), SCREEN_IMAGE_BYTES); }

TEST(ReadFaults, LoadLayoutSaysSoAndStopsAsForADamagedFile) {
    constexpr long LYT = LAYOUT_FILE_BYTES, SCR = IMAGE_FILE_BYTES;
    const struct {
        const char* what;
        long after;
        bool lyt_fails;   // else NAME.LYT is read and NAME.SCR fails
    } cases[] = {
        {"the first byte of NAME.LYT", 0, true},
        {"the grid's size in NAME.LYT", 135, true},
        {"the grid of NAME.LYT", 600, true},
        {"the last byte of NAME.LYT", LYT - 1, true},
        {"the first byte of NAME.SCR", LYT, false},
        {"the header of NAME.SCR", LYT + 65, false},
        {"the picture of NAME.SCR", LYT + 129 + 16000, false},
        {"the last byte of NAME.SCR", LYT + SCR - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Enter chooses PLAN.LYT from the list; the message and a key; the same again.
        start_layrun("key Enter\ndump dump-failed.txt\nkey Space\nkey Enter\ndump dump-loaded.txt\nkey Space\n");
        fill_layout();
        ASSERT_EQ(write_layout_file("b:\\PLAN.LYT", layout), -1);
        ASSERT_EQ(write_image_file("b:\\PLAN.SCR", layout.screen_image), -1);
        const std::string lyt = read_scratch_file("PLAN.LYT"), scr = read_scratch_file("PLAN.SCR");
        // What a load gives: the model, and the picture as the reader lays it out.
        const std::string model = model_bytes();
        ASSERT_EQ(read_image_file("b:\\PLAN.SCR", layout.screen_image), -1);
        const std::string image = image_bytes();
        std::memset(layout.track_grid, 5, GRID_CELLS);
        std::memset(layout.screen_image, 0x5A, SCREEN_IMAGE_BYTES);
        const std::string image_before = image_bytes();
        dos_fail_next(dos_step::read, c.after);
        run_command([] { file_load(); });
        EXPECT_FALSE(dos_fault_armed()) << "the step was taken";
        const std::string failed = read_scratch_file("dump-failed.txt");
        EXPECT_TRUE(shows(failed, "Unable to process file"));
        EXPECT_FALSE(shows(failed, "File loaded successfully"));
        EXPECT_STREQ(layout.layout_name, "PLAN.LYT");
        if (c.lyt_fails) {
            EXPECT_TRUE(layout_model_cleared());
            EXPECT_TRUE(image_bytes() == image_before) << "the load stopped before the picture";
        } else {
            EXPECT_TRUE(model_bytes() == model);
            EXPECT_FALSE(image_bytes() == image) << "the picture was cut short";
        }
        EXPECT_TRUE(read_scratch_file("PLAN.LYT") == lyt);
        EXPECT_TRUE(read_scratch_file("PLAN.SCR") == scr);
        // The next load reads both.
        run_command([] { file_load(); });
        EXPECT_TRUE(shows(read_scratch_file("dump-loaded.txt"), "File loaded successfully"));
        EXPECT_TRUE(model_bytes() == model);
        EXPECT_TRUE(image_bytes() == image);
    }
}

// ---------------------------------------------------------------- layrun.ttl

TEST(ReadFaults, TitleThatCannotBeReadIsSaidAndTheProgramGoesOn) {
    for (long after : {0L, 1L, 200L, 16000L, static_cast<long>(IMAGE_FILE_BYTES) - 1}) {
        SCOPED_TRACE(after);
        // The message and a key, the title and a key; then the next start's title.
        start_layrun("dump dump-failed.txt\nkey Space\nkey Space\ndump dump-title.pix\nkey Space\n");
        fill_layout();
        ASSERT_EQ(write_image_file(title_file_name, layout.screen_image), -1);
        std::memset(layout.screen_image, 0, SCREEN_IMAGE_BYTES);
        dos_fail_next(dos_step::read, after);
        run_command([] { title_screen(); });
        EXPECT_FALSE(dos_fault_armed()) << "the step was taken";
        EXPECT_TRUE(shows(read_scratch_file("dump-failed.txt"), "Unable to process file"));
        EXPECT_EQ(getmode(), 3);
        // The next start shows the picture.
        run_command([] { title_screen(); });
        const std::string title = read_scratch_file("dump-title.pix");
        EXPECT_NE(title.find_first_not_of("0\n"), std::string::npos) << "a picture in graphics mode";
        EXPECT_EQ(getmode(), 3);
    }
}

// ---------------------------------------------------------------- NAME.ATO

TEST(ReadFaults, LoadSequenceLeavesTheSequenceAsItWas) {
    auto written = std::make_unique<auto_sequence>();
    std::memset(written.get(), 0, sizeof *written);
    written->train_count = 1;
    written->car_counts[0] = 1;
    written->speed_classes[0] = 2;
    written->start_dir[0] = 3;
    for (int i = 0; i < SEQUENCE_EVENT_WORDS; ++i) written->events[i] = static_cast<uint16_t>(i * 5 + 2);
    for (long after : {0L, 1L, 9000L, static_cast<long>(AUTO_FILE_BYTES) - 1}) {
        SCOPED_TRACE(after);
        // Enter chooses RUN.ATO; a failed load shows nothing; the same again.
        start_layrun("key Enter\ndump dump-after.txt\nkey Enter\ndump dump-loaded.txt\nkey Space\n");
        ASSERT_EQ(write_sequence("b:\\RUN.ATO", *written), -1);
        const std::string file = read_scratch_file("RUN.ATO");
        auto in_memory = std::make_unique<auto_sequence>();
        std::memset(in_memory.get(), 0x5A, sizeof *in_memory);
        auto before = std::make_unique<auto_sequence>(*in_memory);
        dos_fail_next(dos_step::read, after);
        int loaded = -1;
        run_command([&] { loaded = load_sequence(data_path, *in_memory); });
        EXPECT_FALSE(dos_fault_armed()) << "the step was taken";
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(std::memcmp(in_memory.get(), before.get(), sizeof *before), 0) << "left as it was";
        EXPECT_EQ(read_scratch_file("RUN.ATO"), file);
        run_command([&] { loaded = load_sequence(data_path, *in_memory); });
        EXPECT_FALSE(shows(read_scratch_file("dump-after.txt"), "File loaded successfully"));
        EXPECT_TRUE(shows(read_scratch_file("dump-loaded.txt"), "File loaded successfully"));
        EXPECT_EQ(loaded, 1);
        EXPECT_EQ(std::memcmp(in_memory.get(), written.get(), sizeof *written), 0);
    }
}

// ---------------------------------------------------------------- the Library's .pic

// A 32 x 32 record whose pixels are all colour `colour`.
std::string record_of(int colour) { return std::string(1, '\1') + std::string(512, static_cast<char>(colour * 17)); }

TEST(ReadFaults, LibraryEndsAtAReadErrorAsAtADamagedRecord) {
    const std::string lib = record_of(1) + record_of(2) + record_of(3);
    const struct {
        long after;
        int pictures;   // read before the error
    } cases[] = {{0, 0}, {5, 0}, {513, 1}, {600, 1}, {1538, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        start_layrun("", {{"LIB.PIC", lib}});
        const int f = dos_open("b:\\lib.pic", "rb");
        ASSERT_GE(f, 0);
        dos_fail_next(dos_step::read, c.after);
        int n = 0;
        while (n < PICTURE_SLOTS && read_picture(n, f)) ++n;
        EXPECT_FALSE(dos_fault_armed()) << "the step was taken";
        EXPECT_EQ(n, c.pictures);
        EXPECT_EQ(dos_close(f), -1) << "the close tells a bad read from the end";
    }
    // The whole command: the gallery shows the first picture and empty
    // slots after it, and Esc Esc leaves as always.
    start_layrun("dump dump-gallery.pix\nkey Esc\nkey Esc\n", {{"TREESCGA.PIC", lib}});
    dos_fail_next(dos_step::read, 600);
    run_command([] { library_tool(0); });
    EXPECT_FALSE(dos_fault_armed());
    EXPECT_FALSE(read_scratch_file("dump-gallery.pix").empty());
    EXPECT_EQ(picture_set[0][0], 1);
    EXPECT_EQ(picture_set[1][0], 0);
    EXPECT_EQ(getmode(), 3);
    EXPECT_EQ(read_scratch_file("TREESCGA.PIC"), lib);
}

}  // namespace
