// The back-end options, the script parser and the dump files.
#include "harness.h"
#include "platform/script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <sys/wait.h>

namespace {

// Runs the layrun program as a child process and checks what a user sees: exit status, messages on
// standard error and dump files. Option tests go through a shell command line, while the script
// parser is called directly in this process. Two helpers divide the runs: one keeps only the
// status, the other works in a scratch directory and also returns the error text. Status 2 stands
// for refused options, 0 for help and 3 for a script that ran out.
int run_status(const std::string& args) {
    std::string cmd = std::string("'") + LAYRUN_BINARY + "' " + args + " > /dev/null 2> /dev/null";
    int status = std::system(cmd.c_str());
    // -1 matches no expected status, so a shell that could not be started or did not exit normally
    // fails the comparison.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Options, WrongOptionsEndWithStatusTwo) {
    EXPECT_EQ(run_status("--help"), 0);
    EXPECT_EQ(run_status("--bogus"), 2);
    EXPECT_EQ(run_status("--headless --scale 0"), 2);
    EXPECT_EQ(run_status("--headless --scale"), 2);
    EXPECT_EQ(run_status("--script x.script"), 2);  // a script that cannot be read, in the window too
    EXPECT_EQ(run_status("--headless --script /nonexistent/x.script"), 2);
    EXPECT_EQ(run_status("--headless --mouse-sensitivity 0"), 2);
    EXPECT_EQ(run_status("--headless --mouse-sensitivity 1001"), 2);
    EXPECT_EQ(run_status("--headless --mouse-sensitivity x"), 2);
    EXPECT_EQ(run_status("--mouse-sensitivity 250 --help"), 0);
}

// Standard error of layrun run with `args` in a scratch directory, and its status.
std::pair<int, std::string> run_messages(const std::string& args) {
    auto r = run_layrun("", {}, {});   // for a scratch directory
    // The cd makes relative script names, and err.txt itself, resolve inside the scratch
    // directory; `args` stays unquoted so that the shell splits it into words.
    std::string cmd = "cd '" + r.dir + "' && '" + LAYRUN_BINARY + "' " + args + " > /dev/null 2> err.txt";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, r.file("err.txt")};
}

TEST(Options, MessagesNameTheProgramAndTheReason) {
    struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--headless", "layrun: --headless needs --script FILE"},
        {"--headless --script missing.script", "layrun: cannot read the script missing.script: No such file or directory"},
        {"--headless --script .", "layrun: cannot read the script .: Is a directory"},
    };
    for (const auto& c : cases) {
        auto [status, err] = run_messages(c.args);
        EXPECT_EQ(status, 2) << c.args;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(err.rfind(c.says, 0), 0u) << c.args << ": " << err;
        EXPECT_EQ(err.find("input script ended"), std::string::npos) << c.args;
    }
}

// The refresh rate that the tests give the back ends, as layrun reads it.
TEST(Options, TheRefreshRateOfTheTestsIsChecked) {
    for (const char* hz : {"0", "1001", "fast"}) {
        // Children inherit this process's environment, which is how the value reaches layrun.
        setenv("LAYRUN_REFRESH_HZ", hz, 1);
        auto [status, err] = run_messages("--headless --script /dev/null");
        EXPECT_EQ(status, 2) << hz;
        EXPECT_EQ(err.rfind("layrun: LAYRUN_REFRESH_HZ wants a whole number from 1 to 1000", 0), 0u) << err;
    }
    setenv("LAYRUN_REFRESH_HZ", "30", 1);
    // An accepted rate lets the empty script run out, giving 3 instead of the 2 of a refused
    // option.
    EXPECT_EQ(run_messages("--headless --script /dev/null").first, 3) << "the script ended";
    // Without this, later tests in the same process would pass the rate on to their own runs.
    unsetenv("LAYRUN_REFRESH_HZ");
}

TEST(Script, ParsesEventsAtTheirTimes) {
    script s;
    std::string error;
    // Events are 20 ms apart, starting at 20. `key a 2` takes 20 and 40; the wait moves the next
    // slot from 60 to 160. A click is two events, down at 300 and up 10 ms later, yet the dump
    // still comes at 320, one step after the press.
    ASSERT_TRUE(parse_script("# comment\n\nkey a 2\nwait 100\nkey #336\ntype a b\nkey #\nkey enter\n"
                             "mouse at 10 20\nmouse click right\ndump x.pix\nclose\n",
                             &s, &error))
        << error;
    struct {
        script_event::kind_t kind;
        int64_t time;
        int a;
    } want[] = {
        {script_event::KEY, 20, 'a'},        {script_event::KEY, 40, 'a'},        {script_event::KEY, 160, 336},
        {script_event::KEY, 180, 'a'},       {script_event::KEY, 200, ' '},       {script_event::KEY, 220, 'b'},
        {script_event::KEY, 240, '#'},       {script_event::KEY, 260, 13},        {script_event::MOUSE_AT, 280, 10},
        {script_event::MOUSE_DOWN, 300, 1},  {script_event::MOUSE_UP, 310, 1},    {script_event::DUMP, 320, 0},
        {script_event::CLOSE, 340, 0},
    };
    // Fatal on a mismatch, because the loop indexes `want` by the parsed events.
    ASSERT_EQ(s.events.size(), std::size(want));
    for (size_t i = 0; i < s.events.size(); ++i) {
        EXPECT_EQ(s.events[i].kind, want[i].kind) << i;
        EXPECT_EQ(s.events[i].time_ms, want[i].time) << i;
        EXPECT_EQ(s.events[i].a, want[i].a) << i;
    }
    EXPECT_EQ(s.events[s.events.size() - 2].file, "x.pix");
    EXPECT_EQ(s.end_ms, 360);
}

TEST(Script, ErrorsNameTheLine) {
    const char* bad[] = {"key\n", "key nosuchkey\n", "key a 0\n", "mouse at 320 0\n", "mouse click middle\n",
                         "wait\n", "jump 3\n", "dump\n", "type\n", "key #70000\n", "close now\n"};
    for (const char* text : bad) {
        script s;
        std::string error;
        EXPECT_FALSE(parse_script(std::string("key a\n") + text, &s, &error)) << text;
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
    }
}

TEST(Dumps, KindsAndSizes) {
    auto r = run_layrun("dump title.png\ndump title.pix\nkey Space\ndump bar.png\ndump bar.txt\ndump bar.attr\n"
                        "dump bar.pix\ndump bar.bmp\n");
    std::string png = r.file("title.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    // PNG stores width and height big-endian at offsets 16 and 20. The casts keep bytes above 127
    // from being sign-extended; 320 is 00 00 01 40.
    auto be32 = [](const std::string& b, size_t at) {
        return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
               (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
    };
    EXPECT_EQ(be32(png, 16), 320);  // graphics: one pixel a pixel
    EXPECT_EQ(be32(png, 20), 200);
    std::string text_png = r.file("bar.png");
    ASSERT_GT(text_png.size(), 24u);
    EXPECT_EQ(be32(text_png, 16), 640);  // text: 80 cells of 8 pixels
    EXPECT_EQ(be32(text_png, 20), 200);
    EXPECT_EQ(r.file("title.pix").size(), 200u * 321u);
    EXPECT_EQ(r.file("bar.attr").size(), 25u * 161u);
    EXPECT_EQ(r.file("bar.pix"), "");  // text mode: no .pix
    EXPECT_EQ(r.file("bar.bmp"), "");
    EXPECT_NE(r.err.find("text mode"), std::string::npos);
    EXPECT_NE(r.err.find("bar.bmp"), std::string::npos);
    // 25 lines of exactly 80 characters.
    std::string txt = r.file("bar.txt");
    int lines = 0;
    for (size_t start = 0; start < txt.size(); ++lines) {
        size_t end = txt.find('\n', start);
        // The last line needs its newline too, or the search finds nothing and the test stops.
        ASSERT_NE(end, std::string::npos);
        std::string l = txt.substr(start, end - start);
        size_t chars = 0;
        // Counts UTF-8 characters, not bytes: continuation bytes have the form 10xxxxxx and are
        // skipped, so a three-byte character adds one.
        for (unsigned char c : l) chars += (c & 0xC0) != 0x80;
        EXPECT_EQ(chars, 80u) << lines;
        start = end + 1;
    }
    EXPECT_EQ(lines, 25);
}

}  // namespace
