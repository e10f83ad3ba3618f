// The browser back end's keyboard: the translation table from the page's key
// events to the program's key codes, and the PC's key repeat.
#include "web_keyboard.h"

#include "platform/pc_keys.h"
#include "platform/text_font.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The navigation keys by their names (a KeyboardEvent's code, and its key on
// the keypad without NumLock): scan code, and the scan code with Ctrl.
struct nav_key {
    const char* name;
    int scan;
    int ctrl_scan;
};

constexpr nav_key nav_keys[] = {
    {"ArrowUp", 72, 141},  {"ArrowDown", 80, 145}, {"ArrowLeft", 75, 115}, {"ArrowRight", 77, 116},
    {"Home", 71, 119},     {"End", 79, 117},       {"PageUp", 73, 132},    {"PageDown", 81, 118},
    {"Insert", 82, 146},   {"Delete", 83, 147},
};

const nav_key* navigation(const std::string& name) {
    for (const nav_key& k : nav_keys)
        if (name == k.name) return &k;
    return nullptr;
}

// The keypad's digit keys and the navigation key each is without NumLock
// (keypad 5 has none).
struct pad_key {
    const char* code;
    const char* nav;
};

constexpr pad_key pad_keys[] = {
    {"Numpad1", "End"},    {"Numpad2", "ArrowDown"},  {"Numpad3", "PageDown"}, {"Numpad4", "ArrowLeft"},
    {"Numpad5", ""},       {"Numpad6", "ArrowRight"}, {"Numpad7", "Home"},     {"Numpad8", "ArrowUp"},
    {"Numpad9", "PageUp"}, {"Numpad0", "Insert"},     {"NumpadDecimal", "Delete"},
};

const pad_key* keypad(const std::string& code) {
    for (const pad_key& k : pad_keys)
        if (code == k.code) return &k;
    return nullptr;
}

// Decodes `s` when it is exactly one UTF-8 character; 0 otherwise (a key
// name such as "Shift" or "Dead").
uint32_t single_character(const std::string& s) {
    if (s.empty()) return 0;
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned c = b(0);
    size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    if (extra > 3 || s.size() != extra + 1) return 0;
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (size_t i = 1; i <= extra; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    return cp;
}

// The code page 437 code of a character, or 0 when it has none.
int cp437_code(uint32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
    if (cp < 0x80) return 0;   // control characters are not typed as text
    for (int i = 128; i < 256; ++i)
        if (cp437_unicode[i] == cp) return i;
    // The symbols that code page 437 shows for codes below 32 (and 127).
    for (int i = 1; i < 32; ++i)
        if (cp437_unicode[i] == cp) return i;
    if (cp437_unicode[127] == cp) return 127;
    return 0;
}

bool starts_with(const std::string& s, const char* head) { return s.compare(0, std::strlen(head), head) == 0; }

// The letter (0..25) a key stands for: by the character it types when that
// is a Latin letter, else by its place (a layout without Latin letters).
int key_letter(const web_key_event& e) {
    uint32_t c = single_character(e.key);
    if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A');
    if (c >= 128 && starts_with(e.code, "Key") && e.code.size() == 4 && e.code[3] >= 'A' && e.code[3] <= 'Z')
        return e.code[3] - 'A';
    return -1;
}

// The digit of a key of the top row, by its place, or -1.
int key_top_digit(const std::string& code) {
    if (starts_with(code, "Digit") && code.size() == 6 && code[5] >= '0' && code[5] <= '9') return code[5] - '0';
    return -1;
}

bool is_modifier(const std::string& key) {
    for (const char* name : {"Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "CapsLock", "NumLock", "ScrollLock"})
        if (key == name) return true;
    return false;
}

web_key_result code_of(int code) { return web_key_result{true, {code}}; }
web_key_result nothing() { return web_key_result{true, {}}; }
web_key_result browsers() { return web_key_result{false, {}}; }

}  // namespace

web_key_result translate_web_key(const web_key_event& e) {
    if (e.meta) return browsers();
    bool shift = e.shift, ctrl = e.ctrl, alt = e.alt;
    if (ctrl && alt) {
        // Ctrl+Alt is AltGr on some systems: the character it types counts.
        ctrl = false;
        alt = false;
    }

    std::string place = e.code;
    if (const pad_key* pad = keypad(e.code)) {
        // The browser has applied NumLock (and Shift against it): the key
        // types a digit or names a navigation key.
        uint32_t c = single_character(e.key);
        if (c && !ctrl && !alt) {
            if (c == ',') c = '.';   // the keypad's separator on some layouts
            return code_of(static_cast<int>(c));
        }
        if (!*pad->nav) return nothing();
        place = pad->nav;
    }

    if (const nav_key* nav = navigation(place)) return code_of(EXT + (ctrl ? nav->ctrl_scan : nav->scan));
    if (place.size() >= 2 && place[0] == 'F' && place[1] >= '1' && place[1] <= '9') {
        int n = std::atoi(place.c_str() + 1);
        if (n > 10) return browsers();   // F11 full screen, F12 the developer tools
        return code_of(function_key_code(n - 1, shift, ctrl, alt));
    }
    if (place == "Enter" || place == "NumpadEnter") return code_of(ctrl ? 10 : 13);
    if (place == "Escape") return code_of(27);
    if (place == "Backspace") return code_of(ctrl ? 127 : 8);
    if (place == "Tab") return code_of(shift ? EXT + 15 : 9);

    if (alt) {
        int letter = key_letter(e);
        if (letter >= 0) return code_of(alt_letter_code(letter));
        int digit = key_top_digit(e.code);
        if (digit >= 0) return code_of(alt_digit_code(digit));
        return nothing();   // no Alt code: and no character either
    }
    if (ctrl) {
        int letter = key_letter(e);
        if (letter >= 0) return code_of(ctrl_letter_code(letter, shift));
        return browsers();
    }
    int c = cp437_code(single_character(e.key));
    return c ? code_of(c) : nothing();
}

std::vector<int> web_keyboard::key_down(const web_key_event& e, int64_t now_ms) {
    web_key_result r = translate_web_key(e);
    if (r.codes.empty()) {
        // A modifier leaves the held key repeating; any other key ends it.
        if (!is_modifier(e.key)) stop_repeat();
        return r.codes;
    }
    // A new key ends the repeat of the one before.
    repeat_key_ = e.code;
    repeat_codes_ = r.codes;
    next_repeat_ms_ = now_ms + REPEAT_DELAY_MS;
    return r.codes;
}

void web_keyboard::key_up(const std::string& code) {
    if (code == repeat_key_) stop_repeat();
}

std::vector<int> web_keyboard::run_repeat(int64_t now_ms, bool keys_waiting) {
    std::vector<int> codes;
    if (repeat_key_.empty() || now_ms < next_repeat_ms_) return codes;
    // A repeat is dropped while keys still wait unread, so that a slow screen
    // does not keep scrolling after the key is let go.
    if (!keys_waiting) codes = repeat_codes_;
    next_repeat_ms_ = repeat_after(next_repeat_ms_, now_ms);
    return codes;
}

void web_keyboard::stop_repeat() {
    repeat_key_.clear();
    repeat_codes_.clear();
}

int64_t web_keyboard::next_repeat_ms() const { return repeat_key_.empty() ? INT64_MAX : next_repeat_ms_; }
