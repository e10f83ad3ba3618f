// Inputs that the fuzz targets (fuzz/) found, each with the fault it showed,
// reproduced through the normal build.
#include "harness.h"
#include "platform/script.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes of a literal, zero bytes included.
template <size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// A zero byte in an event line was taken as it came: `key` and `type` made
// key code 0 of it, which the keyboard buffer drops, so that the script lost
// a key without a word; a name or a number ended at the zero byte, so that
// `wait 10<0>0` waited 10 ms and `dump a<0>.png` wrote the dump "a".
TEST(ScriptFindings, ZeroBytesInAnEventLineAreRefused) {
    const std::string bad[] = {
        bytes("key \0"),
        bytes("type ab\0c"),
        bytes("wait 10\0" "0"),
        bytes("dump a\0.png"),
        bytes("mouse at 1\0 2"),
        bytes("type menrs w\0\0\0"),   // the fuzzer's input, cut to its faulty line
    };
    for (const auto& line : bad) {
        script s;
        std::string error;
        EXPECT_FALSE(parse_script("key a\n" + line + "\nkey b\n", &s, &error)) << line;
        EXPECT_EQ(error, "line 2: a zero byte in the line");
    }
    // A comment is not read, so a zero byte there does no harm.
    script s;
    std::string error;
    EXPECT_TRUE(parse_script(bytes("# a\0b\nkey a\n"), &s, &error)) << error;
    EXPECT_EQ(s.events.size(), 1u);
}

TEST(ScriptFindings, LayrunStopsAtTheLineWithTheZeroByte) {
    const auto r = run_layrun(bytes("key Space\ntype a\0b\n"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 2: a zero byte in the line"), std::string::npos) << r.err;
}

}  // namespace
