// pixsmith through its headless back end: the questions, drawing with the
// pen and the brushes in the picture window, and the records it appends.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The title page, then the mode (a CGA, b EGA) and the size (a 16, b 32).
std::string begin(char mode, char size) { return std::string("key Space\nkey ") + mode + "\nkey " + size + "\n"; }
std::string keys(const std::string& k, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "key " + k + "\n";
    return s;
}
// Tab, the library letter, and the answer to "Clear old image...".
std::string save(char library, char clear) { return std::string("key Tab\nkey ") + library + "\nkey " + clear + "\n"; }
const std::string quit = "key Esc\nkey y\n";

run_result run(const std::string& script, const std::map<std::string, std::string>& files = {},
               const std::vector<std::string>& args = {}) {
    return run_binary(PIXSMITH_BINARY, script, files, args);
}

// Colour number of pixel (x, y) of the picture in a record that starts at `at`.
int record_pixel(const std::string& lib, size_t at, int side, int x, int y) {
    const int k = x * side + y;
    const uint8_t b = static_cast<uint8_t>(lib[at + 1 + k / 2]);
    return k % 2 == 0 ? b >> 4 : b & 15;
}

int lit_pixels(const std::string& lib, size_t at, int side) {
    int n = 0;
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y) n += record_pixel(lib, at, side, x, y) != 0;
    return n;
}

int pix(const run_result& r, const std::string& dump, int x, int y) {
    return std::stoi(r.file(dump).substr(static_cast<size_t>(y) * 321 + x, 1), nullptr, 16);
}

int bells(const run_result& r) { return bells_in(r.file("sound.log")); }

TEST(Pixsmith, AppendsRecordsOfBothSizes) {
    // A 16 x 16 picture with one dot of colour 2 at the pen's start (75, 100),
    // then a 32 x 32 one with colour 3 there, both into the trees library.
    auto r = run(begin('a', 'a') + "key 2\nkey .\n" + save('a', 'y') + "key a\nkey b\nkey 3\nkey .\n" + save('A', 'n') +
                 quit);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string lib = r.file("treescga.pic");
    ASSERT_EQ(lib.size(), 129u + 513u);
    EXPECT_EQ(lib[0], 0);
    EXPECT_EQ(record_pixel(lib, 0, 16, 75 - 68, 100 - 93), 2);
    EXPECT_EQ(lit_pixels(lib, 0, 16), 1);
    EXPECT_EQ(lib[129], 1);
    EXPECT_EQ(record_pixel(lib, 129, 32, 75 - 60, 100 - 85), 3);
    EXPECT_EQ(lit_pixels(lib, 129, 32), 1);
    // The same picture in EGA goes to the EGA library.
    auto ega = run(begin('b', 'b') + "key )\nkey .\n" + save('h', 'n') + quit);
    const std::string store = ega.file("storeega.pic");
    ASSERT_EQ(store.size(), 513u);
    EXPECT_EQ(record_pixel(store, 0, 32, 15, 15), 10);
}

TEST(Pixsmith, PenStaysInTheWindow) {
    const struct {
        char size;
        const char* key;
        int x, y;   // where the pen ends, in the picture
    } cases[] = {
        {'b', "Home", 0, 0},  {'b', "PgDn", 31, 31}, {'b', "End", 0, 31},
        {'a', "PgUp", 15, 0}, {'a', "Left", 0, 7},   {'a', "Down", 7, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.size) + " " + c.key);
        auto r = run(begin('a', c.size) + keys(c.key, 40) + "key .\n" + save('b', 'n') + quit);
        ASSERT_EQ(r.status, 0) << r.err;
        const int side = c.size == 'a' ? 16 : 32;
        const std::string lib = r.file("rsdnccga.pic");
        ASSERT_EQ(lib.size(), side == 16 ? 129u : 513u);
        EXPECT_EQ(record_pixel(lib, 0, side, c.x, c.y), 1);
        EXPECT_EQ(lit_pixels(lib, 0, side), 1);
    }
}

TEST(Pixsmith, BrushesAndLinesAreCutAtTheFrame) {
    // The large disc at the top-left corner (60, 85): the frame stays and
    // nothing lands outside the window. Then a line before any point was
    // stamped starts at (0, 0): only its part inside the window is drawn.
    auto r = run(begin('b', 'b') + keys("Home", 40) + "key 5\nkey n\nkey .\ndump corner.pix\n" + quit);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int x = 59; x <= 92; ++x) EXPECT_EQ(pix(r, "corner.pix", x, 84), 1) << x;
    for (int y = 84; y <= 117; ++y) EXPECT_EQ(pix(r, "corner.pix", 59, y), 1) << y;
    EXPECT_EQ(pix(r, "corner.pix", 61, 85), 5);   // (60, 85) is under the pen
    EXPECT_EQ(pix(r, "corner.pix", 58, 84), 0);
    EXPECT_EQ(pix(r, "corner.pix", 59, 83), 0);

    auto line = run(begin('a', 'b') + "key -\n" + save('c', 'n') + quit);
    const std::string lib = line.file("ndstrcga.pic");
    ASSERT_EQ(lib.size(), 513u);
    EXPECT_EQ(record_pixel(lib, 0, 32, 15, 15), 1) << "the line ends at the pen";
    EXPECT_GT(lit_pixels(lib, 0, 32), 10);
    EXPECT_EQ(record_pixel(lib, 0, 32, 0, 31), 0);
}

TEST(Pixsmith, EscNoNoBringsBackTheSamePicture) {
    auto r = run(begin('b', 'b') + "key 4\nkey c\nkey .\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey ;\n" + keys("Down", 5) +
                 "dump before.pix\nkey Esc\ndump quit.txt\nkey n\ndump clear.txt\nkey n\ndump after.pix\n" + quit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.file("quit.txt").find("Quit and return to DOS <Y/N>"), std::string::npos);
    EXPECT_NE(r.file("clear.txt").find("Clear old image and choose new size<y/n>? "), std::string::npos);
    EXPECT_FALSE(r.file("before.pix").empty());
    EXPECT_EQ(r.file("after.pix"), r.file("before.pix")) << "the picture, the frame and the pen at (75, 100)";
}

TEST(Pixsmith, QuestionsAndColourKeys) {
    // Wrong answers ring the bell; colours above 3 ring it in CGA and are
    // taken in EGA.
    auto cga = run("dump title.txt\nkey Space\ndump mode.txt\nkey x\nkey a\ndump size.txt\nkey a\n"
                   "key 4\nkey 9\nkey )\nkey %\nkey 3\nkey .\n" + save('d', 'n') + quit,
                   {}, {"--sound-log", "sound.log"});
    ASSERT_EQ(cga.status, 0) << cga.err;
    EXPECT_NE(cga.line("title.txt", 10).find("Pixelsmith     V 1.10"), std::string::npos);
    EXPECT_NE(cga.line("title.txt", 12).find("Tolvane Software"), std::string::npos);
    EXPECT_NE(cga.line("mode.txt", 5).find("Select Graphics Mode"), std::string::npos);
    EXPECT_NE(cga.line("size.txt", 7).find("A) 16 x 16"), std::string::npos);
    EXPECT_EQ(bells(cga), 5) << "x, then 4, 9, ) and %";
    const std::string lib = cga.file("bldngcga.pic");
    ASSERT_EQ(lib.size(), 129u);
    EXPECT_EQ(record_pixel(lib, 0, 16, 7, 7), 3);

    auto ega = run(begin('b', 'a') + "key 9\nkey .\n" + save('d', 'n') + quit, {}, {"--sound-log", "sound.log"});
    EXPECT_EQ(bells(ega), 0);
    EXPECT_EQ(record_pixel(ega.file("bldngega.pic"), 0, 16, 7, 7), 9);
}

TEST(Pixsmith, LibraryThatCannotBeAddedToSaysSo) {
    // A folder stands where the library would be.
    auto r = run(begin('a', 'b') + "key .\nkey Tab\nkey e\ndump failed.txt\nkey Space\nkey n\n" + quit,
                 {{"roadscga.pic/in-the-way", "x"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.file("failed.txt").find("Unable to add the picture to roadscga.pic."), std::string::npos);
    EXPECT_EQ(r.file("roadscga.pic/in-the-way"), "x");
}

}  // namespace

namespace {

// layrun's gallery shows 16 pictures, and none after a damaged record: a
// library already that full, or damaged, takes no more, and the text screen
// says why. One with room takes the picture, of either size.
TEST(Pixsmith, LibraryThatIsFullOrDamagedTakesNoPicture) {
    const std::string big = std::string(1, '\1') + std::string(512, '\x11');
    const std::string small = std::string(1, '\0') + std::string(128, '\x22');
    std::string size_two = small;
    size_two[0] = 2;
    std::string library_of_15;
    for (int i = 0; i < 15; ++i) library_of_15 += i % 2 ? big : small;
    const std::string library_of_16 = library_of_15 + small;
    const std::string full = "The library treescga.pic is full (16 pictures).";
    const std::string damaged = "The library treescga.pic is damaged: nothing is added.";
    const struct {
        const char* what;
        std::string library;
        std::string message;   // "" for a picture added
    } cases[] = {
        {"16 pictures", library_of_16, full},
        {"16 and a cut record", library_of_16 + big.substr(0, 100), damaged},
        {"15 pictures", library_of_15, ""},
        {"a size code of 2 in the middle", small + size_two + big, damaged},
        {"a 32 x 32 record cut short", small + big.substr(0, 300), damaged},
        {"a size code alone", big + std::string(1, '\1'), damaged},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The message waits for a key; then "Clear old image..." is answered.
        const std::string answer = c.message.empty() ? "key n\n" : "key Space\nkey n\n";
        auto r = run(begin('a', 'b') + "key 3\nkey .\nkey Tab\nkey a\ndump after.txt\n" + answer + quit,
                     {{"treescga.pic", c.library}}, {"--sound-log", "sound.log"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string lib = r.file("treescga.pic");
        if (c.message.empty()) {
            EXPECT_EQ(lib.size(), c.library.size() + 513);
            EXPECT_TRUE(lib.substr(0, c.library.size()) == c.library);
            EXPECT_EQ(bells(r), 0);
        } else {
            EXPECT_NE(r.file("after.txt").find(c.message + "  Press any key."), std::string::npos) << r.file("after.txt");
            EXPECT_TRUE(lib == c.library) << "nothing was added";
            EXPECT_EQ(bells(r), 1);
        }
    }
}

// Closing the window: a picture drawn since the last append or fresh start
// asks first, in pixsmith's way; N goes back to the picture as it was and
// the drawing goes on; with nothing to lose the close ends it at once.
TEST(Pixsmith, ACloseAsksOnlyForAPictureNotAppended) {
    const std::string close_at_once = "close\nwait 200\ndump after.txt\n";
    const struct {
        const char* what;
        std::string script;
    } at_once[] = {
        {"nothing drawn", begin('a', 'a')},
        {"the picture appended", begin('a', 'a') + "key .\n" + save('a', 'n')},
        {"the picture given up for a new one", begin('a', 'a') + "key .\nkey Esc\nkey n\nkey y\n"},
        {"at the title", ""},
    };
    for (const auto& c : at_once) {
        SCOPED_TRACE(c.what);
        auto r = run(c.script + close_at_once);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.file("after.txt").empty()) << "nothing runs after the close";
    }
    const struct {
        const char* what;
        std::string script;
    } asking[] = {
        {"a dot drawn", begin('a', 'a') + "key .\n"},
        {"a line drawn after an append", begin('a', 'a') + "key .\n" + save('a', 'n') + "key Right\nkey -\n"},
        {"a dot drawn after a save given up with Esc", begin('b', 'b') + "key 9\nkey .\nkey Tab\nkey Esc\nkey n\n"},
    };
    for (const auto& c : asking) {
        SCOPED_TRACE(c.what);
        auto r = run(c.script + "dump state.pix\nclose\nwait 200\ndump asked.txt\nkey x\nkey n\nwait 200\n"
                                "dump again.pix\nkey Up\nkey .\n" + save('a', 'n') + "close\nkey y\n",
                     {}, {"--sound-log", "sound.log"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.cells("asked.txt", 5, 31, 38), "Picture not saved. Quit anyway <Y/N> ?");
        EXPECT_FALSE(r.file("state.pix").empty());
        EXPECT_TRUE(r.file("again.pix") == r.file("state.pix")) << "N goes back to the picture as it was";
        EXPECT_EQ(bells(r), 1) << "a key other than Y or N rings the bell";
        EXPECT_FALSE(r.file("treescga.pic").empty() && r.file("treesega.pic").empty()) << "the drawing went on";
    }
    // Y ends the program there and then.
    auto r = run(begin('a', 'a') + "key .\nclose\nkey y\nwait 200\ndump after.txt\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.file("after.txt").empty());
    EXPECT_TRUE(r.file("treescga.pic").empty()) << "nothing was appended";
}

}  // namespace
