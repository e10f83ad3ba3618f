// The window back end's keyboard: the translation table from host keys to the
// program's key codes, typed text, and the PC's key repeat.
#include "platform/machine_feed.h"
#include "window_keyboard.h"

#include "platform/pc_keys.h"
#include "platform/text_font.h"

#include <climits>

namespace {

// The letter (0..25) a key stands for, by its layout first, else by its
// position, or -1.
int key_letter(const SDL_Keysym& k) {
    if (k.sym >= SDLK_a && k.sym <= SDLK_z) return k.sym - SDLK_a;
    if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z) {
        // Only for layouts whose key gives no Latin letter (e.g. Cyrillic).
        if (k.sym >= 128) return k.scancode - SDL_SCANCODE_A;
    }
    return -1;
}

// The digit (0..9) of a key of the top row, by position, or -1.
int key_top_digit(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return sc - SDL_SCANCODE_1 + 1;
    if (sc == SDL_SCANCODE_0) return 0;
    return -1;
}

bool is_modifier(SDL_Scancode sc) {
    switch (sc) {
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK: case SDL_SCANCODE_MODE:
        return true;
    default:
        return false;
    }
}

// The navigation keys: scan code, and the scan code with Ctrl.
struct nav_key {
    int scan;
    int ctrl_scan;
};

bool navigation(SDL_Scancode sc, nav_key* out) {
    switch (sc) {
    case SDL_SCANCODE_UP: *out = {72, 141}; return true;
    case SDL_SCANCODE_DOWN: *out = {80, 145}; return true;
    case SDL_SCANCODE_LEFT: *out = {75, 115}; return true;
    case SDL_SCANCODE_RIGHT: *out = {77, 116}; return true;
    case SDL_SCANCODE_HOME: *out = {71, 119}; return true;
    case SDL_SCANCODE_END: *out = {79, 117}; return true;
    case SDL_SCANCODE_PAGEUP: *out = {73, 132}; return true;
    case SDL_SCANCODE_PAGEDOWN: *out = {81, 118}; return true;
    case SDL_SCANCODE_INSERT: *out = {82, 146}; return true;
    case SDL_SCANCODE_DELETE: *out = {83, 147}; return true;
    default: return false;
    }
}

// The numeric keypad: the character with NumLock, the navigation key without
// (keypad 5 has none).
bool keypad(SDL_Scancode sc, char* ch, SDL_Scancode* nav) {
    static const struct {
        SDL_Scancode key;
        char ch;
        SDL_Scancode nav;
    } pad[] = {
        {SDL_SCANCODE_KP_1, '1', SDL_SCANCODE_END},      {SDL_SCANCODE_KP_2, '2', SDL_SCANCODE_DOWN},
        {SDL_SCANCODE_KP_3, '3', SDL_SCANCODE_PAGEDOWN}, {SDL_SCANCODE_KP_4, '4', SDL_SCANCODE_LEFT},
        {SDL_SCANCODE_KP_5, '5', SDL_SCANCODE_UNKNOWN},  {SDL_SCANCODE_KP_6, '6', SDL_SCANCODE_RIGHT},
        {SDL_SCANCODE_KP_7, '7', SDL_SCANCODE_HOME},     {SDL_SCANCODE_KP_8, '8', SDL_SCANCODE_UP},
        {SDL_SCANCODE_KP_9, '9', SDL_SCANCODE_PAGEUP},   {SDL_SCANCODE_KP_0, '0', SDL_SCANCODE_INSERT},
        {SDL_SCANCODE_KP_PERIOD, '.', SDL_SCANCODE_DELETE},
    };
    for (const auto& p : pad) {
        if (p.key == sc) {
            *ch = p.ch;
            *nav = p.nav;
            return true;
        }
    }
    return false;
}

// Decodes UTF-8 into code points; malformed bytes are skipped.
std::vector<uint32_t> decode_utf8(const char* s) {
    std::vector<uint32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        unsigned c = *p++;
        int extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            out.push_back(c);
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            continue;
        }
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*p++ & 0x3F);
        }
        if (ok) out.push_back(cp);
    }
    return out;
}

// The code page 437 code of a character, or 0 when it has none.
int cp437_code(uint32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
    if (cp < 0x80) return 0;   // control characters are not typed as text
    for (int i = 128; i < 256; ++i)
        if (static_cast<uint32_t>(cp437_unicode[i]) == cp) return i;
    // The symbols that code page 437 shows for codes below 32 (and 127).
    for (int i = 1; i < 32; ++i)
        if (static_cast<uint32_t>(cp437_unicode[i]) == cp) return i;
    if (static_cast<uint32_t>(cp437_unicode[127]) == cp) return 127;
    return 0;
}

// The modifiers as the PC knows them.
struct key_mods {
    bool shift, ctrl, alt;
};

key_mods mods_of(Uint16 mod) {
    key_mods m{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, false};
    // Only the left Alt is Alt: the right one is AltGr on many layouts and
    // types characters.
    m.alt = (mod & KMOD_LALT) && !(mod & (KMOD_RALT | KMOD_MODE));
    if (m.ctrl && (mod & (KMOD_ALT | KMOD_MODE))) {
        // Ctrl+Alt: AltGr on some systems; leave it to text input.
        m.ctrl = false;
        m.alt = false;
    }
    return m;
}

// The keys that give a code whatever the layout: the navigation keys, the
// function keys, Enter, Esc, Backspace and Tab. False for any other key.
bool fixed_key_code(SDL_Scancode sc, const key_mods& m, int* code) {
    nav_key nav{};
    if (navigation(sc, &nav)) {
        *code = EXT + (m.ctrl ? nav.ctrl_scan : nav.scan);
        return true;
    }
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
        *code = function_key_code(sc - SDL_SCANCODE_F1, m.shift, m.ctrl, m.alt);
        return true;
    }
    if (sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F12) {
        int n = sc - SDL_SCANCODE_F11;
        int base = m.alt ? 139 : m.ctrl ? 137 : m.shift ? 135 : 133;
        *code = EXT + base + n;
        return true;
    }
    switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        *code = m.ctrl ? 10 : 13;
        return true;
    case SDL_SCANCODE_ESCAPE: *code = 27; return true;
    case SDL_SCANCODE_BACKSPACE: *code = m.ctrl ? 127 : 8; return true;
    case SDL_SCANCODE_TAB: *code = m.shift ? EXT + 15 : 9; return true;
    default: return false;
    }
}

// A key with Alt or Ctrl: the Alt codes of letters and top-row digits, the
// Ctrl codes of letters; a key with neither is text.
key_result alt_or_ctrl_key(const SDL_Keysym& k, const key_mods& m, int* code) {
    if (m.alt) {
        int letter = key_letter(k);
        if (letter >= 0) {
            *code = alt_letter_code(letter);
            return KEY_CODE;
        }
        int digit = key_top_digit(k.scancode);
        if (digit >= 0) {
            *code = alt_digit_code(digit);
            return KEY_CODE;
        }
        return KEY_NOTHING;   // no Alt code: and no character either
    }
    if (m.ctrl) {
        int letter = key_letter(k);
        if (letter >= 0) {
            *code = ctrl_letter_code(letter, m.shift);
            return KEY_CODE;
        }
    }
    return KEY_TEXT;
}

}  // namespace

key_result translate_key(const SDL_Keysym& k, int* code) {
    SDL_Scancode sc = k.scancode;
    const key_mods m = mods_of(k.mod);
    char pad_ch = 0;
    SDL_Scancode pad_nav = SDL_SCANCODE_UNKNOWN;
    if (keypad(sc, &pad_ch, &pad_nav)) {
        bool digits = ((k.mod & KMOD_NUM) != 0) != m.shift;
        if (digits && !m.ctrl && !m.alt) {
            *code = static_cast<unsigned char>(pad_ch);
            return KEY_CODE;
        }
        if (pad_nav == SDL_SCANCODE_UNKNOWN) return KEY_NOTHING;
        sc = pad_nav;
    }
    if (fixed_key_code(sc, m, code)) return KEY_CODE;
    return alt_or_ctrl_key(k, m, code);
}

std::vector<int> text_key_codes(const char* utf8) {
    std::vector<int> codes;
    for (uint32_t cp : decode_utf8(utf8)) {
        int code = cp437_code(cp);
        if (code > 0) codes.push_back(code);
    }
    return codes;
}

window_keyboard::action window_keyboard::key_down(const SDL_KeyboardEvent& k, int64_t pressed) {
    if (k.repeat) {
        // The host's own repeat: held keys are repeated here at the PC's rate.
        swallow_text(k.timestamp);
        return KEY_FOR_PROGRAM;
    }
    SDL_Scancode sc = k.keysym.scancode;
    if (is_modifier(sc)) return KEY_FOR_PROGRAM;
    bool plain_alt = (k.keysym.mod & KMOD_ALT) && !(k.keysym.mod & (KMOD_CTRL | KMOD_MODE));

    // A new key ends the repeat of the one before.
    repeat_key_ = sc;
    repeat_codes_.clear();
    awaiting_text_ = false;
    next_repeat_ms_ = pressed + REPEAT_DELAY_MS;

    if (sc == SDL_SCANCODE_PRINTSCREEN) {
        swallow_text(k.timestamp);
        return (k.keysym.mod & KMOD_SHIFT) ? KEY_RECORD : KEY_SCREENSHOT;
    }
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && plain_alt) {
        swallow_text(k.timestamp);
        return KEY_FULLSCREEN;
    }
    int code = 0;
    switch (translate_key(k.keysym, &code)) {
    case KEY_CODE:
        swallow_text(k.timestamp);
        machine_push_key(code);
        repeat_codes_.push_back(code);
        break;
    case KEY_NOTHING:
        swallow_text(k.timestamp);
        break;
    case KEY_TEXT:
        swallow_text_ = false;
        awaiting_text_ = true;
        break;
    }
    return KEY_FOR_PROGRAM;
}

void window_keyboard::key_up(const SDL_KeyboardEvent& k) {
    if (k.keysym.scancode == repeat_key_) stop_repeat();
}

void window_keyboard::text_input(const SDL_TextInputEvent& t) {
    if (swallow_text_) {
        swallow_text_ = false;
        // Text that follows a handled key at once is that key's character.
        if (t.timestamp - swallow_stamp_ < 100) return;
    }
    std::vector<int> codes = text_key_codes(t.text);
    for (int c : codes) machine_push_key(c);
    if (awaiting_text_) {
        repeat_codes_ = codes;
        awaiting_text_ = false;
    }
}

void window_keyboard::run_repeat(int64_t now) {
    if (repeat_key_ == SDL_SCANCODE_UNKNOWN || repeat_codes_.empty() || now < next_repeat_ms_) return;
    // A repeat is dropped while keys still wait unread, so that a slow screen
    // does not keep scrolling after the key is let go.
    if (!machine_key_waiting())
        for (int c : repeat_codes_) machine_push_key(c);
    next_repeat_ms_ = repeat_after(next_repeat_ms_, now);
}

void window_keyboard::stop_repeat() {
    repeat_key_ = SDL_SCANCODE_UNKNOWN;
    repeat_codes_.clear();
    awaiting_text_ = false;
}

int64_t window_keyboard::next_repeat_ms() const {
    if (repeat_key_ == SDL_SCANCODE_UNKNOWN || repeat_codes_.empty()) return INT64_MAX;
    return next_repeat_ms_;
}
