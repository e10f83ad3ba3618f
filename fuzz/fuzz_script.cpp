// The input script of the headless back end as it parses a script file's
// text (parse_script). A script that parses gives events in range (key
// codes 1..65535, the pointer within 320 x 200, motions within 16 bits, the
// left or the right button, a file name to dump to, whole, without a zero
// byte that would cut it short) at times that never go back, all before the
// script's end. A script that does not parse names its first faulty line:
// "line N: ...", N one of its lines, and the lines before it parse.
#include "fuzz_machine.h"

#include "platform/script.h"

#include <cstdlib>
#include <string>

namespace {

bool event_in_range(const script_event& e) {
    switch (e.kind) {
    case script_event::KEY: return e.a >= 1 && e.a <= 65535;
    case script_event::MOUSE_AT: return e.a >= 0 && e.a <= 319 && e.b >= 0 && e.b <= 199;
    case script_event::MOUSE_MOVE: return e.a >= -32768 && e.a <= 32767 && e.b >= -32768 && e.b <= 32767;
    case script_event::MOUSE_DOWN:
    case script_event::MOUSE_UP: return e.a == 0 || e.a == 1;
    case script_event::DUMP: return !e.file.empty() && e.file.find('\0') == std::string::npos;
    case script_event::CLOSE: return e.a == 0 && e.b == 0 && e.file.empty();
    }
    return false;
}

// The text of lines 1..n - 1.
std::string lines_before(const std::string& text, long n) {
    size_t end = 0;
    for (long line = 1; line < n; ++line) {
        end = text.find('\n', end);
        if (end == std::string::npos) return text;
        ++end;
    }
    return text.substr(0, end);
}

long line_count(const std::string& text) {
    long n = 0;
    for (size_t at = 0; at < text.size(); ++n) {
        at = text.find('\n', at);
        if (at == std::string::npos) return n + 1;
        ++at;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    script s;
    std::string error;
    if (parse_script(text, &s, &error)) {
        int64_t before = 0;
        for (const script_event& e : s.events) {
            FUZZ_CHECK(event_in_range(e));
            FUZZ_CHECK(e.time_ms >= before && e.time_ms > 0);
            before = e.time_ms;
        }
        FUZZ_CHECK(s.end_ms > before);
        return 0;
    }
    FUZZ_CHECK(error.compare(0, 5, "line ") == 0);
    char* end = nullptr;
    const long n = std::strtol(error.c_str() + 5, &end, 10);
    FUZZ_CHECK(end[0] == ':' && end[1] == ' ' && end[2] != 0);
    FUZZ_CHECK(n >= 1 && n <= line_count(text));
    script first;
    std::string ignored;
    FUZZ_CHECK(parse_script(lines_before(text, n), &first, &ignored));
    return 0;
}
