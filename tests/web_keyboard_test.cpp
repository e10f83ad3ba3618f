// The browser back end's keyboard: key events of the page translated into
// the program's key codes, and the PC's own key repeat.
#include "platform/web/web_keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds browser key events by hand and checks what they become. The first two tests pass them to
// the free function translate_web_key and look at the codes and at for_program, which tells
// whether the program takes the key or the browser keeps it. The other two drive a web_keyboard
// object, which remembers the held key and when its next repeat is due. The time is passed in as
// milliseconds with each call, so these tests need no clock and no waiting, but their calls build
// on one another and must stay in order.
web_key_event key(const std::string& code, const std::string& value, bool shift = false, bool ctrl = false,
                  bool alt = false) {
    web_key_event e;
    e.code = code;
    e.key = value;
    e.shift = shift;
    e.ctrl = ctrl;
    e.alt = alt;
    return e;
}

// An empty codes list means that the key gives nothing, though the program still takes it.
struct key_case {
    const char* what;
    web_key_event event;
    std::vector<int> codes;
};

// Plain characters come as their code page 437 byte, and keys without a character as 256 plus the
// PC's extended code, so Up is 256 + 72 = 328. Letters follow the value, not the key's place: Alt
// with "q" at KeyA gives 256 + 16, the code of Q. With Ctrl and a value that is no Latin letter,
// the place decides instead: KeyF gives 6, F being the sixth letter.
TEST(WebKeyboard, TranslatesKeysAsThePcGivesThem) {
    const key_case cases[] = {
        {"a letter", key("KeyA", "a"), {'a'}},
        {"a capital", key("KeyA", "A", true), {'A'}},
        {"a digit", key("Digit1", "1"), {'1'}},
        {"a character of another layout", key("Digit2", "@", true), {'@'}},
        {"a character of code page 437", key("Semicolon", "\xc3\xa9"), {130}},   // é
        {"a character code page 437 lacks", key("KeyE", "\xe2\x82\xac"), {}},       // €
        {"Enter", key("Enter", "Enter"), {13}},
        {"Ctrl+Enter", key("Enter", "Enter", false, true), {10}},
        {"the keypad's Enter", key("NumpadEnter", "Enter"), {13}},
        {"Esc", key("Escape", "Escape"), {27}},
        {"Backspace", key("Backspace", "Backspace"), {8}},
        {"Ctrl+Backspace", key("Backspace", "Backspace", false, true), {127}},
        {"Tab", key("Tab", "Tab"), {9}},
        {"Shift+Tab", key("Tab", "Tab", true), {256 + 15}},
        {"Space", key("Space", " "), {' '}},
        {"Up", key("ArrowUp", "ArrowUp"), {256 + 72}},
        {"Down", key("ArrowDown", "ArrowDown"), {256 + 80}},
        {"Left", key("ArrowLeft", "ArrowLeft"), {256 + 75}},
        {"Right", key("ArrowRight", "ArrowRight"), {256 + 77}},
        {"Ctrl+Left", key("ArrowLeft", "ArrowLeft", false, true), {256 + 115}},
        {"Home", key("Home", "Home"), {256 + 71}},
        {"End", key("End", "End"), {256 + 79}},
        {"PgUp", key("PageUp", "PageUp"), {256 + 73}},
        {"PgDn", key("PageDown", "PageDown"), {256 + 81}},
        {"Ins", key("Insert", "Insert"), {256 + 82}},
        {"Del", key("Delete", "Delete"), {256 + 83}},
        {"F1", key("F1", "F1"), {256 + 59}},
        {"F10", key("F10", "F10"), {256 + 68}},
        {"Shift+F1", key("F1", "F1", true), {256 + 84}},
        {"Ctrl+F2", key("F2", "F2", false, true), {256 + 95}},
        {"Alt+F3", key("F3", "F3", false, false, true), {256 + 106}},
        {"keypad 8 with NumLock", key("Numpad8", "8"), {'8'}},
        {"keypad 8 without NumLock", key("Numpad8", "ArrowUp"), {256 + 72}},
        {"keypad 1 without NumLock", key("Numpad1", "End"), {256 + 79}},
        {"Ctrl+keypad 4 with NumLock", key("Numpad4", "4", false, true), {256 + 115}},
        {"keypad 5 without NumLock", key("Numpad5", "Clear"), {}},
        {"the keypad's separator", key("NumpadDecimal", ","), {'.'}},
        {"keypad Del without NumLock", key("NumpadDecimal", "Delete"), {256 + 83}},
        {"the keypad's plus", key("NumpadAdd", "+"), {'+'}},
        {"Ctrl+C", key("KeyC", "c", false, true), {3}},
        {"Ctrl+Z", key("KeyZ", "z", false, true), {26}},
        {"Ctrl+Shift+Z redoes, as Ctrl+Y", key("KeyZ", "Z", true, true), {25}},
        {"Ctrl+Y", key("KeyY", "y", false, true), {25}},
        {"Ctrl+letter of a layout without Latin letters", key("KeyF", "\xd0\xb0", false, true), {6}},
        {"Alt+X", key("KeyX", "x", false, false, true), {256 + 45}},
        {"Alt+Q of a French layout (the key at A)", key("KeyA", "q", false, false, true), {256 + 16}},
        {"Alt+1", key("Digit1", "1", false, false, true), {256 + 120}},
        {"Alt+0", key("Digit0", "0", false, false, true), {256 + 129}},
        {"Alt+comma", key("Comma", ",", false, false, true), {}},
        {"AltGr as Ctrl+Alt types its character", key("KeyQ", "@", false, true, true), {'@'}},
        {"Shift alone", key("ShiftLeft", "Shift", true), {}},
        {"a dead key", key("BracketLeft", "Dead"), {}},
    };
    for (const auto& c : cases) {
        web_key_result r = translate_web_key(c.event);
        // This must hold for rows with no codes too: a dead key or Shift alone is still the
        // program's.
        EXPECT_TRUE(r.for_program) << c.what;
        EXPECT_EQ(r.codes, c.codes) << c.what;
    }
}

TEST(WebKeyboard, LeavesTheBrowsersKeysToIt) {
    web_key_event meta = key("KeyR", "r");
    // The helper has no parameter for meta, so it is set here.
    meta.meta = true;
    // Ctrl does not by itself make a key the program's: Ctrl+C gives 3 in the test above, while
    // Ctrl+0 and Ctrl with "+" stay with the browser.
    const web_key_event cases[] = {
        key("F11", "F11"), key("F12", "F12"), meta, key("Equal", "+", true, true), key("Digit0", "0", false, true),
    };
    for (const auto& e : cases) {
        web_key_result r = translate_web_key(e);
        EXPECT_FALSE(r.for_program) << e.code;
        EXPECT_TRUE(r.codes.empty()) << e.code;
    }
}

TEST(WebKeyboard, RepeatsTheHeldKeyAtThePcsRate) {
    web_keyboard k;
    // INT64_MAX stands for no repeat being due.
    EXPECT_EQ(k.next_repeat_ms(), INT64_MAX);
    EXPECT_EQ(k.key_down(key("ArrowDown", "ArrowDown"), 1000), std::vector<int>{256 + 80});
    // The first repeat comes 500 ms after the press: 1000 + 500.
    EXPECT_EQ(k.next_repeat_ms(), 1500);
    EXPECT_TRUE(k.run_repeat(1499, false).empty());
    EXPECT_EQ(k.run_repeat(1500, false), std::vector<int>{256 + 80});
    // Later repeats follow at 92 ms: 1500 + 92.
    EXPECT_EQ(k.next_repeat_ms(), 1592);
    // Keys still unread: the repeat is dropped, and the next one comes on time.
    EXPECT_TRUE(k.run_repeat(1592, true).empty());
    EXPECT_EQ(k.next_repeat_ms(), 1684);
    // A late look does not bring a burst of repeats.
    EXPECT_EQ(k.run_repeat(3000, false), std::vector<int>{256 + 80});
    // The next time counts from the late call, 3000 + 92, not from the missed 1684.
    EXPECT_EQ(k.next_repeat_ms(), 3092);
    // A modifier goes down: the key goes on repeating; its release ends it.
    EXPECT_TRUE(k.key_down(key("ShiftLeft", "Shift", true), 3050).empty());
    // The modifier's press at 3050 leaves the due time as it was; restarting the delay would give
    // 3550.
    EXPECT_EQ(k.next_repeat_ms(), 3092);
    k.key_up("ShiftLeft");
    EXPECT_EQ(k.next_repeat_ms(), 3092);
    k.key_up("ArrowDown");
    EXPECT_EQ(k.next_repeat_ms(), INT64_MAX);
    EXPECT_TRUE(k.run_repeat(5000, false).empty());
}

// One key repeats at a time, and the latest press takes over with a full delay of its own: 100 +
// 500 = 600.
TEST(WebKeyboard, ANewKeyEndsTheRepeatOfTheOneBefore) {
    web_keyboard k;
    k.key_down(key("KeyA", "a"), 0);
    k.key_down(key("KeyB", "b"), 100);
    EXPECT_EQ(k.next_repeat_ms(), 600);
    EXPECT_EQ(k.run_repeat(600, false), std::vector<int>{'b'});
    k.key_up("KeyA");   // the first key's release changes nothing
    // Still 600 + 92, since a release counts only when its code is that of the repeating key.
    EXPECT_EQ(k.next_repeat_ms(), 692);
    // A key that gives nothing ends the repeat too.
    k.key_down(key("Numpad5", "Clear"), 700);
    EXPECT_EQ(k.next_repeat_ms(), INT64_MAX);
    k.key_down(key("KeyC", "c"), 800);
    k.stop_repeat();   // the page lost the focus
    EXPECT_EQ(k.next_repeat_ms(), INT64_MAX);
}

}  // namespace
