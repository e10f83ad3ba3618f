// pixedit through its headless back end: reviewing a library keeps and drops
// whole records byte for byte, NAME.bak keeps the library as it was, and
// missing, blocked, empty or damaged libraries end the review cleanly.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// A record: the size code, then the pixels two a byte, first in the high
// nibble, column by column. The colours are a pattern over `colours`
// numbers that differs with `seed`, so that no two records are alike.
std::vector<int> picture_pixels(int side, int seed, int colours) {
    std::vector<int> p(static_cast<size_t>(side * side));
    for (int k = 0; k < side * side; ++k) p[static_cast<size_t>(k)] = (k * 7 + k / 5 + seed * 3) % colours;
    return p;
}

std::string record_of(int size_code, const std::vector<int>& pixels) {
    std::string r(1, static_cast<char>(size_code));
    for (size_t k = 0; k + 1 < pixels.size(); k += 2) r += static_cast<char>(pixels[k] << 4 | pixels[k + 1]);
    return r;
}

std::string record(int size_code, int seed, int colours = 4) {
    return record_of(size_code, picture_pixels(size_code == 0 ? 16 : 32, seed, colours));
}

// An EGA record whose pixel bytes start with 10, 13, 26 and "\r\n".
std::string ega_control_record(int size_code, int seed) {
    std::vector<int> p = picture_pixels(size_code == 0 ? 16 : 32, seed, 16);
    const int lead[] = {0, 10, 0, 13, 1, 10, 0, 13, 0, 10};
    for (size_t i = 0; i < sizeof lead / sizeof lead[0]; ++i) p[i] = lead[i];
    return record_of(size_code, p);
}

std::string keys(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& k : names) s += "key " + k + "\n";
    return s;
}

// Past the title page, the configuration (a CGA, b EGA) and the library letter.
std::string open_library(char config, char letter) { return keys({"Space", std::string(1, config), std::string(1, letter)}); }
// From "Done with file": any key, a configuration, then Esc at the library
// menu and y.
const std::string quit_after_done = keys({"Space", "a", "Esc", "y"});

run_result run(const std::string& script, const std::map<std::string, std::string>& files = {},
               const std::vector<std::string>& args = {}) {
    return run_binary(PIXEDIT_BINARY, script, files, args);
}

// As run, with the files named in `read_only` made read-only first (which
// the harness cannot do: it writes the files and starts the program at once).
run_result run_prepared(const std::string& script, const std::map<std::string, std::string>& files,
                          const std::vector<std::string>& read_only) {
    run_result r = run("", {});   // only for a fresh scratch directory
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(r.dir)) fs::remove_all(entry.path());
    for (const auto& f : files) {
        fs::create_directories(fs::path(r.dir + "/" + f.first).parent_path());
        std::ofstream(r.dir + "/" + f.first, std::ios::binary) << f.second;
    }
    for (const auto& name : read_only)
        fs::permissions(r.dir + "/" + name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    std::ofstream(r.dir + "/input.script") << script;
    const std::string cmd = "cd '" + r.dir + "' && '" + PIXEDIT_BINARY + "' --headless --script input.script 2> stderr.txt";
    const int status = std::system(cmd.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = r.file("stderr.txt");
    return r;
}

bool exists(const run_result& r, const std::string& name) { return std::filesystem::exists(r.dir + "/" + name); }

bool shows(const run_result& r, const std::string& dump, int row, int col, const std::string& text) {
    return r.line(dump, row).compare(static_cast<size_t>(col), text.size(), text) == 0;
}

int pix(const run_result& r, const std::string& dump, int x, int y) {
    const std::string d = r.file(dump);
    const size_t at = static_cast<size_t>(y) * 321 + static_cast<size_t>(x);
    if (at >= d.size()) return -1;
    return std::stoi(d.substr(at, 1), nullptr, 16);
}

int bells(const run_result& r) { return bells_in(r.file("sound.log")); }

TEST(Pixedit, ReviewKeepsTheChosenRecordsByteForByte) {
    const std::vector<std::string> cga = {record(0, 1), record(1, 2), record(0, 3)};
    const std::vector<std::string> ega = {ega_control_record(1, 4), ega_control_record(0, 5), record(1, 6, 16)};
    const struct {
        const char* name;
        char config;
        char letter;
        const char* file;
        const std::vector<std::string>& library;
        std::vector<std::string> review;   // the keys, one a picture
        std::vector<int> kept;             // which records the new library holds
    } cases[] = {
        {"keep drop keep", 'a', 'a', "treescga", cga, {"Space", "Tab", "Space"}, {0, 2}},
        {"keep all", 'A', 'c', "ndstrcga", cga, {"Space", "Space", "Space"}, {0, 1, 2}},
        {"drop all", 'a', 'H', "storecga", cga, {"Tab", "Tab", "Tab"}, {}},
        {"drop keep drop", 'a', 'g', "vhclecga", cga, {"Tab", "Space", "Tab"}, {1}},
        {"EGA, control bytes kept", 'b', 'b', "rsdncega", ega, {"Space", "Space", "Space"}, {0, 1, 2}},
        {"EGA, other keys ignored", 'B', 'F', "miscega", ega, {"x", "Enter", "Space", "Up", "Tab", "Space"}, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string original, expected;
        for (const auto& rec : c.library) original += rec;
        for (int i : c.kept) expected += c.library[static_cast<size_t>(i)];
        const std::string pic = std::string(c.file) + ".pic", bak = std::string(c.file) + ".bak";
        auto r = run(open_library(c.config, c.letter) + keys(c.review) + "dump done.txt\n" + quit_after_done,
                     {{pic, original}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(shows(r, "done.txt", 12, 33, "Done with file"));
        EXPECT_TRUE(exists(r, pic));
        EXPECT_EQ(r.file(pic), expected);
        EXPECT_EQ(r.file(bak), original);
    }
}

TEST(Pixedit, EscStopsWithThePicturesKeptSoFar) {
    const std::string lib = record(1, 1) + record(0, 2) + record(1, 3);
    // Then Esc at the library menu, n: back to the configuration without
    // a complaint, as nothing was asked for.
    auto r = run(open_library('a', 'd') + keys({"Space", "Esc"}) + "dump quit.txt\nkey n\ndump again.txt\n" +
                     keys({"a", "Esc", "n"}) + "dump cancelled.txt\n" + keys({"a", "Esc", "y"}),
                 {{"bldngcga.pic", lib}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(shows(r, "quit.txt", 5, 31, "Quit and return to DOS <Y/N>"));
    EXPECT_TRUE(shows(r, "again.txt", 5, 31, "Select Graphics Configuration")) << "n goes back to the configuration";
    EXPECT_TRUE(shows(r, "cancelled.txt", 5, 31, "Select Graphics Configuration"));
    EXPECT_EQ(r.file("bldngcga.pic"), record(1, 1));
    EXPECT_EQ(r.file("bldngcga.bak"), lib);
}

TEST(Pixedit, SecondReviewBacksUpTheFirstOnesResult) {
    const std::string lib = record(0, 1) + record(1, 2) + record(0, 3);
    auto r = run(open_library('a', 'e') + keys({"Space", "Tab", "Space"}) + keys({"Space", "a", "e"}) +
                     keys({"Tab", "Space"}) + quit_after_done,
                 {{"roadscga.pic", lib}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.file("roadscga.bak"), record(0, 1) + record(0, 3));
    EXPECT_EQ(r.file("roadscga.pic"), record(0, 3));
}

TEST(Pixedit, EmptyOrDamagedLibraryEndsTheReview) {
    const std::string good = record(1, 1) + record(0, 2);
    std::string size_two = record(0, 9);
    size_two[0] = 2;
    const struct {
        const char* name;
        std::string library;
        std::vector<std::string> review;   // the keys before "Done with file"
        std::string expected;
    } cases[] = {
        {"empty", "", {}, ""},
        {"size code 2 after two", good + size_two + record(0, 3), {"Space", "Tab"}, record(1, 1)},
        {"size code 2 first", size_two + record(0, 3), {}, ""},
        {"32 x 32 cut short", good + record(1, 3).substr(0, 300), {"Tab", "Space"}, record(0, 2)},
        {"16 x 16 cut short", good + record(0, 3).substr(0, 128), {"Space", "Space"}, good},
        {"size code alone", good + std::string(1, '\0'), {"Space", "Space"}, good},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(open_library('a', 'a') + keys(c.review) + "dump done.txt\n" + quit_after_done,
                     {{"treescga.pic", c.library}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(shows(r, "done.txt", 12, 33, "Done with file"));
        EXPECT_TRUE(exists(r, "treescga.pic"));
        EXPECT_TRUE(exists(r, "treescga.bak"));
        EXPECT_EQ(r.file("treescga.pic"), c.expected);
        EXPECT_EQ(r.file("treescga.bak"), c.library);
    }
}

TEST(Pixedit, LibraryThatCannotBeOpenedIsLeftAlone) {
    const std::string lib = record(0, 1);
    const struct {
        const char* name;
        char config;
        std::map<std::string, std::string> files;
        std::vector<std::string> read_only;
        std::vector<std::string> absent;   // names that must not appear
    } cases[] = {
        {"no libraries", 'a', {}, {}, {"treescga.pic", "treescga.bak"}},
        {"only the CGA one, EGA asked", 'b', {{"treescga.pic", lib}}, {}, {"treesega.pic", "treesega.bak", "treescga.bak"}},
        {"a folder in the backup's place", 'a', {{"treescga.pic", lib}, {"treescga.bak/in-the-way", "x"}}, {}, {}},
        {"a read-only old backup", 'a', {{"treescga.pic", lib}, {"treescga.bak", record(1, 7)}}, {"treescga.bak"}, {}},
        {"a folder in the library's place", 'a', {{"treescga.pic/in-the-way", "x"}}, {}, {"treescga.bak"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_prepared(keys({"Space", std::string(1, c.config), "a"}) +
                                  "dump failed.txt\nkey Space\ndump again.txt\n" + keys({"a", "Esc", "y"}),
                              c.files, c.read_only);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(shows(r, "failed.txt", 12, 33, "Unable to Open File"));
        EXPECT_TRUE(shows(r, "again.txt", 5, 31, "Select Graphics Configuration"));
        for (const auto& f : c.files) EXPECT_EQ(r.file(f.first), f.second) << f.first;
        for (const auto& name : c.absent) EXPECT_FALSE(exists(r, name)) << name;
    }
}

TEST(Pixedit, ShowsEachPictureFramedInTheWindow) {
    // A 32 x 32 picture, then (after Tab) a 16 x 16 one: each at its window
    // position, framed in colour 1, nothing of the one before left over.
    const struct {
        const char* name;
        char config;
        int colours;
    } cases[] = {{"CGA", 'a', 4}, {"EGA", 'b', 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> big = picture_pixels(32, 1, c.colours), small = picture_pixels(16, 2, c.colours);
        auto r = run(open_library(c.config, 'a') + "dump big.pix\nkey Tab\ndump small.pix\nkey Esc\nkey y\n",
                     {{c.config == 'a' ? "treescga.pic" : "treesega.pic", record_of(1, big) + record_of(0, small)}});
        ASSERT_EQ(r.status, 0) << r.err;
        const struct {
            const char* dump;
            int side, left, top;
            const std::vector<int>& pixels;
        } shown[] = {{"big.pix", 32, 60, 85, big}, {"small.pix", 16, 68, 93, small}};
        for (const auto& s : shown) {
            SCOPED_TRACE(s.dump);
            int wrong = 0;
            for (int x = 0; x < s.side; ++x)
                for (int y = 0; y < s.side; ++y)
                    wrong += pix(r, s.dump, s.left + x, s.top + y) != s.pixels[static_cast<size_t>(x * s.side + y)];
            EXPECT_EQ(wrong, 0);
            const int x0 = s.left - 1, y0 = s.top - 1, x1 = s.left + s.side, y1 = s.top + s.side;
            for (int i = x0; i <= x1; ++i) {
                EXPECT_EQ(pix(r, s.dump, i, y0), 1) << i;
                EXPECT_EQ(pix(r, s.dump, i, y1), 1) << i;
            }
            for (int i = y0; i <= y1; ++i) {
                EXPECT_EQ(pix(r, s.dump, x0, i), 1) << i;
                EXPECT_EQ(pix(r, s.dump, x1, i), 1) << i;
            }
            EXPECT_EQ(pix(r, s.dump, x0 - 1, y0 - 1), 0);
            EXPECT_EQ(pix(r, s.dump, x1 + 1, y1 + 1), 0);
        }
        EXPECT_EQ(pix(r, "small.pix", 59, 84), 0) << "the 32 x 32 frame is gone";
    }
}

TEST(Pixedit, ScreensAndTheBell) {
    // Wrong keys at the configuration (x), the library menu (z, 1) and the
    // quit question (q) ring the bell; any other key on a picture does not.
    auto r = run("dump title.txt\nkey Space\ndump config.txt\nkey x\nkey A\ndump menu.txt\nkey z\nkey 1\nkey a\n"
                 "key q\nkey Esc\ndump quit.txt\nkey q\nkey N\nkey b\nkey Esc\nkey Y\n",
                 {{"treescga.pic", record(0, 1)}}, {"--sound-log", "sound.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    const struct {
        const char* dump;
        int row, col;
        const char* text;
    } texts[] = {
        {"title.txt", 10, 30, "Pixelsmith Editor     V 1.00"},
        {"title.txt", 12, 33, "Tolvane Software"},
        {"config.txt", 5, 31, "Select Graphics Configuration"},
        {"config.txt", 7, 26, "A) CGA"},
        {"config.txt", 7, 53, "B) EGA"},
        {"menu.txt", 2, 10, "Enter letter of picture file to review: "},
        {"menu.txt", 4, 10, " A) Trees"},
        {"menu.txt", 5, 10, " B) Residence"},
        {"menu.txt", 6, 10, " C) Industry"},
        {"menu.txt", 7, 10, " D) Tall Bldg"},
        {"menu.txt", 8, 10, " E) Roads"},
        {"menu.txt", 9, 10, " F) Misc"},
        {"menu.txt", 10, 10, " G) Vehicles"},
        {"menu.txt", 11, 10, " H) Stores"},
        {"quit.txt", 5, 31, "Quit and return to DOS <Y/N>"},
    };
    for (const auto& t : texts) EXPECT_TRUE(shows(r, t.dump, t.row, t.col, t.text)) << t.dump << ": " << t.text;
    EXPECT_EQ(bells(r), 4) << r.file("sound.log");
    // Esc kept nothing: the new library is empty, the old one is the backup.
    EXPECT_EQ(r.file("treescga.pic"), "");
    EXPECT_EQ(r.file("treescga.bak"), record(0, 1));
}

TEST(Pixedit, InterruptedReviewKeepsTheLibraryUnderItsName) {
    // The program ends before the library is finished (the script ends, or
    // the window is closed, which asks nothing: nothing is lost): the
    // half-written new library is dropped and the library as it was is back
    // under its own name, where layrun finds it, with no backup or temporary
    // file left.
    const struct {
        const char* how;
        const char* event;
        int status;
    } cases[] = {{"the script ends", "", 3}, {"the window is closed", "close\n", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string lib = record(0, 1) + record(1, 2);
        auto r = run(open_library('a', 'a') + keys({"Space"}) + c.event, {{"treescga.pic", lib}});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.file("treescga.pic"), lib);
        std::string left;
        for (const auto& e : std::filesystem::directory_iterator(r.dir)) {
            std::string name = e.path().filename().string();
            if (name != "treescga.pic" && name != "input.script" && name != "stderr.txt") left += name + " ";
        }
        EXPECT_EQ(left, "");
    }
}

}  // namespace
