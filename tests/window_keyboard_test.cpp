// The window's translation of host keys with Ctrl into the program's key
// codes: a letter by its layout gives its control code, with Shift or not,
// as on a PC; the undo and redo keys among them.
#include "layrun/editor/undo.h"
#include "platform/window/window_keyboard.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowKeys, CtrlAndALetterGiveItsControlCode) {
    const struct {
        const char* what;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        Uint16 mod;
        int code;
    } cases[] = {
        {"Ctrl+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL, KEY_UNDO},
        {"Ctrl+Shift+Z redoes, as Ctrl+Y", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, KEY_REDO},
        {"Ctrl+Z with CapsLock", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL | KMOD_CAPS, KEY_UNDO},
        {"Ctrl+Z of a German layout (the key at Y)", SDL_SCANCODE_Y, SDLK_z, KMOD_LCTRL, KEY_UNDO},
        {"Ctrl+Y", SDL_SCANCODE_Y, SDLK_y, KMOD_RCTRL, KEY_REDO},
        {"Ctrl+Shift+Y", SDL_SCANCODE_Y, SDLK_y, KMOD_LCTRL | KMOD_RSHIFT, KEY_REDO},
        {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, 1},
    };
    for (const auto& c : cases) {
        SDL_Keysym k{};
        k.scancode = c.scancode;
        k.sym = c.sym;
        k.mod = c.mod;
        int code = 0;
        EXPECT_EQ(translate_key(k, &code), KEY_CODE) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
    }
}

}  // namespace
