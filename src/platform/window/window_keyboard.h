#pragma once
// The keyboard of the window back end: host keys translated once into the
// program's key codes (1..255 ordinary, 256 + scan code extended), with
// NumLock and Shift handled for the keypad, typed text taken as text, and the
// PC's own key repeat. Used only by backend_window.cpp; the key codes go into
// the keyboard buffer of the machine (machine_push_key).
#include <SDL.h>

#include <cstdint>
#include <vector>

class window_keyboard {
public:
    // What a key press asks of the window besides its key code.
    enum action { KEY_FOR_PROGRAM, KEY_SCREENSHOT, KEY_RECORD, KEY_FULLSCREEN };

    // A key went down at program time `pressed_ms`. PrintScreen (a
    // screenshot), Shift+PrintScreen (a recording started or stopped) and
    // Alt+Enter are the window's own and give no key code.
    action key_down(const SDL_KeyboardEvent& k, int64_t pressed_ms);
    void key_up(const SDL_KeyboardEvent& k);
    void text_input(const SDL_TextInputEvent& t);

    // Repeats the held key once its time has come: after 500 ms, then about
    // 10.9 times a second, and never while keys still wait unread.
    void run_repeat(int64_t now_ms);
    // When the held key repeats next; INT64_MAX when no key repeats.
    int64_t next_repeat_ms() const;
    // Nothing repeats any more (the window lost the focus).
    void stop_repeat();

private:
    void swallow_text(Uint32 timestamp) {
        swallow_text_ = true;
        swallow_stamp_ = timestamp;
    }

    SDL_Scancode repeat_key_ = SDL_SCANCODE_UNKNOWN;
    std::vector<int> repeat_codes_;   // what the held key gave
    int64_t next_repeat_ms_ = 0;
    bool awaiting_text_ = false;      // the held key's character is still to come
    bool swallow_text_ = false;       // the next text input belongs to a key handled here
    Uint32 swallow_stamp_ = 0;
};

// What a key press gives as a key code: nothing, because its character comes
// as text input (KEY_TEXT); the code in `code` (KEY_CODE); or no code and no
// text (KEY_NOTHING).
enum key_result { KEY_TEXT, KEY_CODE, KEY_NOTHING };
key_result translate_key(const SDL_Keysym& k, int* code);

// The key codes of typed text (UTF-8): each character by its code page 437
// code; characters that code page 437 lacks give nothing.
std::vector<int> text_key_codes(const char* utf8);
