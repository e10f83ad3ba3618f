// layrun's check of its files as they come from outside (check_data_file,
// which the browser page's upload asks): each refusal says why, and for
// every case the reader of the file's kind takes exactly what the check
// takes, since the readers take their verdict from the same checks.
#include "fault_injection.h"
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/files/layout_file.h"
#include "layrun/shell/file_checks.h"
#include "layrun/screen/screen.h"
#include "layrun/sim/auto_run.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string sample(const std::string& name) { return host_bytes(std::string(LAYRUN_SAMPLES) + "/" + name); }

std::string changed(std::string bytes, size_t at, int value) {
    bytes[at] = static_cast<char>(value);
    return bytes;
}

// A sequence file of `trains` trains, each of one car heading 3 in speed class 2.
std::string sequence(int trains) {
    std::string b(AUTO_FILE_BYTES, '\0');
    b[0] = static_cast<char>(trains);
    for (int t = 0; t < trains && t < 4; ++t) {
        b[1 + t] = 1;
        b[5 + t] = 2;
        b[73 + t] = 3;
    }
    return b;
}

// What the reader of the file's kind makes of `bytes` stored as `name`: -1 or 0.
int reader_verdict(const std::string& name, const std::string& bytes) {
    start_layrun("key Space\nkey Space\n", {{name, bytes}});
    const std::string path = "b:\\" + name;
    const std::string ext = name.substr(name.size() - 3);
    if (ext == "LYT") return read_layout_file(path.c_str(), layout);
    if (ext == "SCR") return read_image_file(path.c_str(), layout.screen_image);
    auto s = std::make_unique<auto_sequence>();
    return read_sequence(path.c_str(), *s);
}

TEST(FileChecks, RefusalsSayWhyAndTheReadersAgree) {
    const std::string lyt = sample("DEMO.LYT"), scr = sample("DEMO.SCR"), ato = sample("DEMO.ATO");
    ASSERT_EQ(lyt.size(), static_cast<size_t>(LAYOUT_FILE_BYTES));
    ASSERT_EQ(scr.size(), static_cast<size_t>(IMAGE_FILE_BYTES));
    ASSERT_EQ(ato.size(), static_cast<size_t>(AUTO_FILE_BYTES));
    std::string two_trains = sequence(2);
    two_trains[2] = 9;   // train 2's cars
    std::string slow = sequence(1);
    slow[5] = 0;         // train 1's speed class
    std::string lost = sequence(3);
    lost[73 + 2] = 77;   // car 1 of train 3's heading
    const struct {
        const char* name;
        std::string bytes;
        const char* why;   // nullptr: taken
    } cases[] = {
        {"DEMO.LYT", lyt, nullptr},
        {"DEMO.LYT", lyt + "more", nullptr},   // the reader stops at its 1227th byte
        {"DEMO.LYT", lyt.substr(0, 1000), "is 1000 bytes long, and a layout file has 1227"},
        {"DEMO.LYT", "", "is 0 bytes long, and a layout file has 1227"},
        {"DEMO.LYT", changed(lyt, 134, 38), "stores 38 columns and 25 rows, and a layout file 39 and 25"},
        {"DEMO.LYT", changed(lyt, 135, 24), "stores 39 columns and 24 rows, and a layout file 39 and 25"},
        {"DEMO.SCR", scr, nullptr},
        {"DEMO.SCR", scr + "more", nullptr},
        {"DEMO.SCR", changed(scr, 0, 255), "starts with the byte 255, and a picture file with 0"},
        {"DEMO.SCR", scr.substr(0, 32128), "is 32128 bytes long, and a picture file has 32129"},
        {"DEMO.SCR", "", "is empty, and a picture file has 32129 bytes"},
        {"DEMO.ATO", ato, nullptr},
        {"DEMO.ATO", ato + "x", "is 18090 bytes long, and a sequence file has 18089"},
        {"DEMO.ATO", ato.substr(0, 18088), "is 18088 bytes long, and a sequence file has 18089"},
        {"DEMO.ATO", std::string(AUTO_FILE_BYTES, '\0'), "holds 0 trains, not 1 to 4"},
        {"DEMO.ATO", changed(ato, 0, 5), "holds 5 trains, not 1 to 4"},
        {"DEMO.ATO", two_trains, "gives train 2 9 cars, not 1 to 4"},
        {"DEMO.ATO", slow, "gives train 1 the speed class 0, not 1 to 4"},
        {"DEMO.ATO", lost, "gives car 1 of train 3 the heading 77, which is none of the eight"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.bytes.size()) + " bytes" +
                     (c.why ? std::string(": ") + c.why : ""));
        char why[160] = "untouched";
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        const int verdict = check_data_file(c.name, bytes, c.bytes.size(), why, sizeof why);
        EXPECT_EQ(verdict, c.why ? 0 : -1);
        if (c.why) {
            EXPECT_STREQ(why, c.why);
        }
        EXPECT_EQ(reader_verdict(c.name, c.bytes), verdict) << "the reader agrees";
    }
}

TEST(FileChecks, KindsByTheExtensionAndTheRoutineThePlatformAsks) {
    const std::string lyt = sample("DEMO.LYT");
    const auto* bytes = reinterpret_cast<const uint8_t*>(lyt.data());
    char why[160];
    EXPECT_EQ(check_data_file("demo.lyt", bytes, lyt.size(), why, sizeof why), -1) << "either case";
    EXPECT_EQ(check_data_file("DEMO.SCR", bytes, lyt.size(), why, sizeof why), 0) << "a layout file is no picture";
    EXPECT_EQ(check_data_file("DEMO.TXT", bytes, lyt.size(), why, sizeof why), 0);
    EXPECT_STREQ(why, "is not a layout (.LYT, .SCR) or a sequence (.ATO)");
    EXPECT_EQ(check_data_file("LYT", bytes, lyt.size(), why, sizeof why), 0) << "no name before the extension";
    // A short buffer for the reason holds its start, ended.
    char small[8];
    EXPECT_EQ(check_data_file("X.LYT", bytes, 10, small, sizeof small), 0);
    EXPECT_STREQ(small, "is 10 b");
    // layrun's start hands its check to the platform.
    start_layrun("");
    EXPECT_EQ(platform_check_file("DEMO.LYT", bytes, lyt.size(), why, sizeof why), -1);
    EXPECT_EQ(platform_check_file("DEMO.LYT", bytes, 100, why, sizeof why), 0);
    EXPECT_STREQ(why, "is 100 bytes long, and a layout file has 1227");
}

}  // namespace
