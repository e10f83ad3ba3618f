// Keyboard input of the shared library: key codes, echo, the line editor and
// the number reader, driven by scripted keys.
#include "g2/g2.h"
#include "harness.h"
#include "io/io.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Tests begin in text mode with the cursor at row 5, column 10, which is why echoed text is looked
// for there.
struct Keyboard : ::testing::Test {
    void start(const std::string& script, bool layrun = true) {
        start_machine(script);
        io_layrun_flavour = layrun;
        setmode(3);
        setcurs(5, 10, 0);
    }
    // The flavour is a global, so it is reset for tests that do not choose one.
    void TearDown() override { io_layrun_flavour = false; }
};

TEST_F(Keyboard, ExtendedKeysArriveAsOneCode) {
    start("key Up\nkey F10\nkey #97\nkey Del\n");
    // An extended key is 256 plus its scan code: Up is 256 + 72, F10 256 + 68 and Del 256 + 83.
    EXPECT_EQ(egetcnb(), 328);
    EXPECT_EQ(egetcnb(), 324);
    EXPECT_EQ(egetcnb(), 'a');
    EXPECT_EQ(egetchar(10), 339);
    EXPECT_EQ(text_row(5).substr(10, 2), "  ");  // extended keys are not echoed
}

TEST_F(Keyboard, KbhitDoesNotConsumeTheKey) {
    start("key x\n");
    // Waits until the scripted key has arrived. The second kbhit and the read below must still
    // find it.
    while (!kbhit()) {
    }
    EXPECT_EQ(kbhit(), -1);
    EXPECT_EQ(egetcnb(), 'x');
    io_layrun_flavour = false;
}

TEST_F(Keyboard, KbhitReportsOneInThePictureTools) {
    start("key x\n", false);
    while (!kbhit()) {
    }
    EXPECT_EQ(kbhit(), 1);
}

struct line_case {
    const char* name;
    const char* script;
    int len;
    int result;
    const char* text;
};

// len counts the closing zero, so a field of 8 holds 7 characters, and input ends at the seventh
// without Enter. Enter in an empty field gives "\r", while Esc returns 0 with an empty string.
TEST_F(Keyboard, EgetstrCases) {
    const line_case cases[] = {
        {"enter at once", "key Enter\n", 9, 1, "\r"},
        {"a name", "type  demo\nkey Enter\n", 9, 1, "demo"},
        {"full field ends input", "type abcdefgh\nkey z\n", 8, 1, "abcdefg"},
        {"backspace first", "key Backspace\nkey Enter\n", 9, 1, "\r"},
        {"backspace edits", "type abx\nkey Backspace\ntype c\nkey Enter\n", 9, 1, "abc"},
        {"esc cancels", "type ab\nkey Esc\n", 9, 0, ""},
        {"arrows ignored", "type a\nkey Left\ntype b\nkey Enter\n", 9, 1, "ab"},
    };
    for (const auto& c : cases) {
        start(c.script);
        char buf[16];
        // Filled without a zero byte, so the comparison fails unless egetstr ends the string
        // itself, also after Esc.
        std::memset(buf, 'Q', sizeof buf);
        EXPECT_EQ(egetstr(10, buf, c.len), c.result) << c.name;
        EXPECT_STREQ(buf, c.text) << c.name;
    }
}

TEST_F(Keyboard, BackspaceAtTheStartRingsAndLeavesTheScreen) {
    // Calls start_machine directly because start takes no extra options, and the bell can only be
    // checked through the sound log.
    start_machine("key Backspace\ntype ab\nkey Backspace\nkey Enter\n", {}, {"--sound-log", "sound.log"});
    setmode(3);
    setcurs(5, 10, 0);
    char buf[9];
    egetstr(10, buf, 9);
    EXPECT_STREQ(buf, "a");
    EXPECT_EQ(text_row(5).substr(10, 3), "a  ");
    int r = 0, c = 0;
    getcurs(&r, &c, 0);
    // a and b move the cursor from 10 to 12, and the second backspace takes it back to 11.
    EXPECT_EQ(c, 11);  // back on the erased cell; Enter is not echoed
    EXPECT_EQ(read_scratch_file("sound.log"), "20 bell\n");  // only the first backspace rang
}

TEST_F(Keyboard, EscIsEchoedByEgetstr) {
    start("type ab\nkey Esc\n");
    char buf[9];
    EXPECT_EQ(egetstr(10, buf, 9), 0);
    // The Esc character appears at column 12 although the input is given up.
    EXPECT_EQ(text_row(5).substr(10, 3), "ab\x1B");
}

// Once there are digits, Enter, Tab, a blank or a line feed ends the number; before any digit
// Enter and line feed start over. A letter or a value above 65535 drops what was typed, so 65536
// and then 8 gives 8. Esc returns -1 in layrun but only starts over in the tools.
TEST_F(Keyboard, KbdiCases) {
    struct {
        const char* name;
        const char* script;
        bool layrun;
        int value;
    } cases[] = {
        {"digits and enter", "type 12\nkey Enter\n", true, 12},
        {"blanks around", "type  7 \n", true, 7},
        {"letter restarts", "type 12x\ntype 34\nkey Enter\n", true, 34},
        {"esc first", "key Esc\n", true, -1},
        {"esc after digits", "type 5\nkey Esc\n", true, -1},
        {"esc restarts in the tools", "key Esc\ntype 9\nkey Enter\n", false, 9},
        {"line feed goes back", "key #10\ntype 3\nkey #10\n", true, 3},
        {"largest", "type 65535\nkey Enter\n", true, 65535},
        {"beyond 16 bits is refused", "type 65536\ntype 8\nkey Enter\n", true, 8},
        {"enter alone restarts", "key Enter\ntype 4\nkey Tab\n", true, 4},
    };
    for (const auto& c : cases) {
        start(c.script, c.layrun);
        EXPECT_EQ(kbdi(12, 65), c.value) << c.name;
    }
}

TEST_F(Keyboard, KbdiClearsItsFieldOnARestart) {
    start("type 12x\ntype 4\nkey Enter\n");
    // Text just left of the field, which the clearing must not touch.
    xy_putstr(12, 60, "ab", 7);
    EXPECT_EQ(kbdi(12, 65), 4);
    // The 4 stands where the 1 was, at column 65. Without clearing, the 2 would still follow it.
    EXPECT_EQ(text_row(12).substr(60, 8), "ab   4  ");
}

}  // namespace
