#pragma once
// The keyboard of the browser back end: the page's key events translated once
// into the program's key codes (1..255 ordinary, 256 + scan code extended),
// as the window back end translates SDL's: the keypad by what it types (the
// browser applies NumLock), Ctrl and Alt combinations, typed characters by
// their code page 437 code, and the PC's own key repeat in place of the
// browser's. Plain C++ on the fields of a KeyboardEvent, so that the native
// tests check it; backend_web.cpp feeds it.
#include <cstdint>
#include <string>
#include <vector>

// The fields of a browser KeyboardEvent that the translation reads.
struct web_key_event {
    std::string code;   // the key's place: "KeyA", "Digit1", "ArrowUp", "Numpad8", "F1", ...
    std::string key;    // what it types (UTF-8) or names: "a", "@", "Enter", "ArrowUp", "Dead", ...
    bool shift = false, ctrl = false, alt = false, meta = false;
};

// What a key press means.
struct web_key_result {
    // False for a key the browser keeps for itself (F11, F12, Meta and Ctrl
    // combinations that type no letter, such as Ctrl+plus for zoom): its
    // default action goes ahead and the program sees nothing.
    bool for_program = true;
    std::vector<int> codes;   // the key codes it gives (none for a modifier or a dead key)
};

web_key_result translate_web_key(const web_key_event& e);

class web_keyboard {
public:
    // A key went down at program time `now_ms` (the browser's own repeats
    // are not passed here): returns its codes, for the keyboard buffer.
    std::vector<int> key_down(const web_key_event& e, int64_t now_ms);
    // The key at place `code` went up.
    void key_up(const std::string& code);
    // The held key's codes when its repeat is due: after 500 ms, then about
    // 10.9 times a second, and none while `keys_waiting` (keys still unread).
    std::vector<int> run_repeat(int64_t now_ms, bool keys_waiting);
    // When the held key repeats next; INT64_MAX when no key repeats.
    int64_t next_repeat_ms() const;
    // Nothing repeats any more (the page lost the focus).
    void stop_repeat();

private:
    std::string repeat_key_;          // the held key's place, "" for none
    std::vector<int> repeat_codes_;
    int64_t next_repeat_ms_ = 0;
};
