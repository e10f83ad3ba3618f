#pragma once
// The PC's keyboard as the window's and the browser's keyboards give it
// (internal to the platform layer): the typematic repeat, and the key codes
// of the keys whose codes do not depend on what the host calls them. Key
// codes are 1..255 for characters and 256 + scan code for extended keys.
#include <cstdint>

constexpr int REPEAT_DELAY_MS = 500;     // typematic delay before the first repeat
constexpr int REPEAT_INTERVAL_MS = 92;   // then about 10.9 repeats a second
constexpr int EXT = 256;                 // extended keys are 256 + scan code

// When the held key repeats next, after the repeat due at `next_ms` came at
// `now_ms`: one interval on, or one interval from now when it came late.
inline int64_t repeat_after(int64_t next_ms, int64_t now_ms) {
    next_ms += REPEAT_INTERVAL_MS;
    return next_ms <= now_ms ? now_ms + REPEAT_INTERVAL_MS : next_ms;
}

// Alt with the letter a..z (0..25): its scan code (US layout).
inline int alt_letter_code(int letter) {
    static constexpr int letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    return EXT + letter_scan[letter];
}

// Alt with a digit 0..9 of the top row.
inline int alt_digit_code(int digit) { return EXT + (digit == 0 ? 129 : 119 + digit); }

// F1..F10 (`n` 0..9), plain or with Shift, Ctrl or Alt (Alt first).
inline int function_key_code(int n, bool shift, bool ctrl, bool alt) {
    return EXT + (alt ? 104 : ctrl ? 94 : shift ? 84 : 59) + n;
}

// Ctrl with the letter a..z (0..25): its control code 1..26, except that
// Ctrl+Shift+Z gives Ctrl+Y's (25), since programs of today redo with it
// where a PC would give Ctrl+Z's code again.
inline int ctrl_letter_code(int letter, bool shift) {
    constexpr int LETTER_Z = 25, LETTER_Y = 24;
    return (letter == LETTER_Z && shift ? LETTER_Y : letter) + 1;
}
