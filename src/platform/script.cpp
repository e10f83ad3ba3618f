/*
 * Turns the text of an input script into timed key, mouse, dump and close events. load_script_file
 * reads the file and hands its text to parse_script, which cuts it into lines and passes each
 * event line to parse_line; that looks the verb up in a table and calls its parser. The parsers
 * share one script_parse, whose running clock places each event after the one before, so lines
 * must be parsed in order. A parser reports trouble as returned text, empty meaning success; the
 * first error ends the parse and gets its line number added.
 */
#include "script.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct named_key {
    const char* name;
    int code;
};

// Names are in lower case because script_key_code lowers what was written before it compares.
// Codes above 255 cannot collide with those of single characters.
const named_key key_names[] = {
    {"enter", 13}, {"esc", 27},    {"space", 32},  {"tab", 9},     {"backspace", 8},
    {"up", 328},   {"down", 336},  {"left", 331},  {"right", 333}, {"home", 327},
    {"end", 335},  {"pgup", 329},  {"pgdn", 337},  {"ins", 338},   {"del", 339},
    {"f1", 315},   {"f2", 316},    {"f3", 317},    {"f4", 318},    {"f5", 319},
    {"f6", 320},   {"f7", 321},    {"f8", 322},    {"f9", 323},    {"f10", 324},
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The end pointer must reach the closing zero, so "12x" is refused. A number too large for a long
// comes back from strtol as the largest or smallest long, which the callers' limits then reject.
// `out` is written only on success.
bool parse_number(const std::string& s, long lo, long hi, long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The words of `s`, split at white space as a stream would split them.
std::vector<std::string> words_of(const std::string& s) {
    std::vector<std::string> out;
    for (size_t at = 0; at < s.size();) {
        if (std::isspace(static_cast<unsigned char>(s[at]))) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
        out.push_back(s.substr(at, end - at));
        at = end;
    }
    return out;
}

int button_of(const std::string& s) {
    std::string b = lower(s);
    if (b == "left") return 0;
    if (b == "right") return 1;
    return -1;
}

}  // namespace

// A single character stands for its own byte, case kept: "A" is 65, "a" 97, "5" 53 and "#" alone
// 35. A longer name starting with # gives the code in decimal, so "#13" equals "enter". Other
// names match in any case; -1 means unknown.
int script_key_code(const std::string& name) {
    // Through unsigned char a byte above 127 stays positive (0xE9 gives 233); a negative value
    // would look like an unknown key to parse_key.
    if (name.size() == 1) return static_cast<unsigned char>(name[0]);
    if (name[0] == '#') {
        long v = 0;
        if (parse_number(name.substr(1), 1, 65535, &v)) return static_cast<int>(v);
        return -1;
    }
    std::string n = lower(name);
    for (const named_key& k : key_names)
        if (n == k.name) return k.code;
    return -1;
}

namespace {

// The events parsed so far, and when the next comes: SCRIPT_EVENT_GAP_MS
// after the last, plus the waits since.
struct script_parse {
    script* out;
    int64_t last = 0;
    // Milliseconds from wait lines not yet used by an event. Successive waits add up: 100 and then
    // 200 delay the next event by 300.
    int64_t pending_wait = 0;

    // Sets the event's time itself, so callers pass 0 for it. The wait is cleared once used, or it
    // would delay every later event too.
    void add(script_event e) {
        last += SCRIPT_EVENT_GAP_MS + pending_wait;
        pending_wait = 0;
        e.time_ms = last;
        out->events.push_back(e);
    }
};

// A verb's parser: `w` the words after the verb, `args` the rest of the line
// as written. Returns "" when the line is taken, else what is wrong with it.
using verb_parser = std::string (*)(script_parse& p, const std::vector<std::string>& w, const std::string& args);

std::string parse_key(script_parse& p, const std::vector<std::string>& w, const std::string&) {
    if (w.empty() || w.size() > 2) return "key wants a key and an optional count";
    int code = script_key_code(w[0]);
    if (code < 0) return "unknown key '" + w[0] + "'";
    long n = 1;
    if (w.size() == 2 && !parse_number(w[1], 1, 100000, &n)) return "bad count '" + w[1] + "'";
    // Each repeat is an event of its own, so "key down 3" gives three presses, SCRIPT_EVENT_GAP_MS
    // apart; a wait before the line delays only the first.
    for (long i = 0; i < n; ++i) p.add(script_event{script_event::KEY, 0, code, 0, {}});
    return "";
}

// Takes the raw text instead of the split words, so that runs of blanks are typed as written.
std::string parse_type(script_parse& p, const std::vector<std::string>&, const std::string& args) {
    if (args.empty()) return "type wants some text";
    for (char c : args) p.add(script_event{script_event::KEY, 0, static_cast<unsigned char>(c), 0, {}});
    return "";
}

// mouse at X Y, mouse move DX DY.
std::string parse_mouse_place(script_parse& p, const std::vector<std::string>& w, const std::string& what) {
    const bool at = what == "at";
    long a = 0, b = 0;
    // A place must lie on the 320 x 200 screen, while a movement may be negative.
    long lo = at ? 0 : -32768, hx = at ? 319 : 32767, hy = at ? 199 : 32767;
    if (w.size() != 3 || !parse_number(w[1], lo, hx, &a) || !parse_number(w[2], lo, hy, &b))
        return at ? "mouse at wants X 0..319 and Y 0..199" : "mouse move wants DX and DY";
    p.add(script_event{at ? script_event::MOUSE_AT : script_event::MOUSE_MOVE, 0, static_cast<int>(a),
                       static_cast<int>(b), {}});
    return "";
}

// mouse down, up or click, left or right.
std::string parse_mouse_button(script_parse& p, const std::vector<std::string>& w, const std::string& what) {
    // `w` still holds the event's own word first, so a button makes two words.
    int b = w.size() == 2 ? button_of(w[1]) : -1;
    if (b < 0) return "mouse " + what + " wants left or right";
    p.add(script_event{what == "up" ? script_event::MOUSE_UP : script_event::MOUSE_DOWN, 0, b, 0, {}});
    // Pushed directly, because add would put a full gap before the release. `last` stays at the
    // press, so the next event is timed from the press and not from the release.
    if (what == "click")
        p.out->events.push_back(script_event{script_event::MOUSE_UP, p.last + SCRIPT_CLICK_HOLD_MS, b, 0, {}});
    return "";
}

std::string parse_mouse(script_parse& p, const std::vector<std::string>& w, const std::string&) {
    if (w.empty()) return "mouse wants at, move, down, up or click";
    const std::string what = lower(w[0]);
    if (what == "at" || what == "move") return parse_mouse_place(p, w, what);
    if (what == "down" || what == "up" || what == "click") return parse_mouse_button(p, w, what);
    return "unknown mouse event '" + w[0] + "'";
}

std::string parse_wait(script_parse& p, const std::vector<std::string>& w, const std::string&) {
    long ms = 0;
    if (w.size() != 1 || !parse_number(w[0], 0, 1000000000L, &ms)) return "wait wants milliseconds";
    p.pending_wait += ms;
    return "";
}

std::string parse_dump(script_parse& p, const std::vector<std::string>&, const std::string& args) {
    if (args.empty()) return "dump wants a file name";
    p.add(script_event{script_event::DUMP, 0, 0, 0, args});
    return "";
}

std::string parse_close(script_parse& p, const std::vector<std::string>& w, const std::string&) {
    if (!w.empty()) return "close wants nothing after it";
    p.add(script_event{script_event::CLOSE, 0, 0, 0, {}});
    return "";
}

const struct {
    const char* verb;
    verb_parser parse;
} verbs[] = {
    {"key", parse_key},   {"type", parse_type}, {"mouse", parse_mouse},
    {"wait", parse_wait}, {"dump", parse_dump}, {"close", parse_close},
};

// One event line without its leading blanks: "" when taken, else what is wrong.
std::string parse_line(script_parse& p, const std::string& rest) {
    size_t sp = rest.find(' ');
    std::string verb = lower(rest.substr(0, sp));
    // Only the one space after the verb is dropped: "type" followed by two spaces and an a types a
    // space, then the a.
    std::string args = sp == std::string::npos ? "" : rest.substr(sp + 1);
    for (const auto& v : verbs)
        if (verb == v.verb) return v.parse(p, words_of(args), args);
    return "unknown event '" + verb + "'";
}

}  // namespace

bool parse_script(const std::string& text, script* out, std::string* error) {
    int line_no = 0;
    out->events.clear();
    script_parse p{out};
    // One line at each line feed; after a last line feed there is none.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Blank and comment lines count too, so the number in a message is the line's place in the
        // file.
        ++line_no;
        // Files with CR LF line ends would otherwise type a carriage return at the end of a type
        // line, or carry it into a dump's file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        // An event line is text: a zero byte would end a name or a number
        // early, and typed as a key the keyboard buffer would drop it.
        const std::string wrong =
            line.find('\0') != std::string::npos ? "a zero byte in the line" : parse_line(p, line.substr(first));
        // On an error `out` keeps the events of the lines before it, and its end_ms is not set
        // here.
        if (!wrong.empty()) {
            *error = "line " + std::to_string(line_no) + ": " + wrong;
            return false;
        }
    }
    // Waits after the last event have no event to delay, so they lengthen the script's end
    // instead.
    out->end_ms = p.last + SCRIPT_EVENT_GAP_MS + p.pending_wait;
    return true;
}

namespace {

// Reads the whole of `path`; false with the system's reason in `why`.
bool read_whole_file(const std::string& path, std::string* text, std::string* why) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *why = std::strerror(errno);
        return false;
    }
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
    // fread gives 0 both at the end of the file and on an error; only ferror tells them apart. The
    // reason is taken before fclose, which may change errno.
    bool ok = !std::ferror(f);
    if (!ok) *why = std::strerror(errno);
    std::fclose(f);
    return ok;
}

}  // namespace

bool load_script_file(const std::string& path, const std::string& program, script* out, std::string* message,
                      const std::string& shown_as) {
    // `shown_as` affects only the messages; the file opened is `path`.
    const std::string& name = shown_as.empty() ? path : shown_as;
    std::string text, why;
    if (!read_whole_file(path, &text, &why)) {
        *message = program + ": cannot read the script " + name + ": " + why;
        return false;
    }
    std::string error;
    if (!parse_script(text, out, &error)) {
        *message = program + ": script " + name + ", " + error;
        return false;
    }
    return true;
}
