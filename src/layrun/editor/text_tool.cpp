// Create > Text: captions typed onto the layout picture, horizontally or
// vertically, in the big or the small font, painted or by exclusive-or.
#include "editor.h"
#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/fonts.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/text.h"
#include "tool_shell.h"
#include "undo.h"

#include <cstring>

namespace {

// Asks for font, direction and drawing mode on the text screen, then lets the user point at a
// place on the picture and type captions there. The answers and the chosen colour travel in one
// text_settings. Space in the colour column picks a colour; elsewhere it starts type_text, which
// moves the shared cursor_x and cursor_y along as glyphs are drawn. The typing cursor is drawn by
// exclusive-or, so it has to be taken off before the position changes or the undo step closes.
const uint8_t text_cursor_horizontal[8] = {0xC3, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xC3};
const uint8_t text_cursor_vertical[8] = {0xFF, 0x81, 0x00, 0x00, 0x00, 0x00, 0x81, 0xFF};

struct text_settings {
    const uint8_t* font;
    int advance;
    bool vertical;
    int orxor;
    int colour;
};

// Asks one question; returns the answer key, or -1 for Esc.
int ask(int row, int col, const char* question, int echo_col, int yes_upper, char yes_echo, char no_echo) {
    // The result is 1 for the yes letter in either case (+ 32 makes an ASCII capital small) and 0
    // for anything else but Esc. At the font question, Q therefore echoes B and selects the big
    // font.
    xy_putstr(row, col, question, ATTR_NORMAL);
    int key = egetcnb();
    if (key == KEY_ESC) return -1;
    bool yes = key == yes_upper || key == yes_upper + 32;
    xy_putch(row, echo_col, yes ? yes_echo : no_echo, ATTR_REVERSE);
    return yes ? 1 : 0;
}

// Calls work in pairs: a second call at the same position and direction removes what the first
// drew.
void draw_text_cursor(const text_settings& t) {
    draw_pattern_area(t.vertical ? text_cursor_vertical : text_cursor_horizontal, 3, cursor_x, cursor_y, XOR_MODE,
                      0);
}

void draw_glyph(const text_settings& t, int ch) {
    uint8_t g[8];
    // Fonts start at the space with 8 bytes a character, so 'A' (65) lies at (65 - 32) * 8 = 264.
    // The glyph is copied because rotate_pattern turns it in place and the font is shared.
    std::memcpy(g, t.font + (ch - 32) * 8, 8);
    if (t.vertical) rotate_pattern(g);
    draw_pattern_area(g, t.colour, cursor_x, cursor_y, t.orxor, 0);
    layout_edited();
}

// Typing at the cursor until Enter, Esc, or the edge of the screen.
void type_text(const text_settings& t) {
    char text[80];
    int count = 0;
    pointer_hide();
    // The caption is one step. The keys typed into it are its own: Ctrl+Z
    // and Ctrl+Y are no characters and are passed over, as ever.
    undo_begin(PICTURE_PANEL);
    // Drawn only after undo_begin has captured the picture, so the cursor is not in the step's
    // starting image.
    draw_text_cursor(t);
    for (;;) {
        int key = egetcnb();
        if (key == KEY_ENTER || key == KEY_ESC) {
            draw_text_cursor(t);
            break;
        }
        if (key == KEY_BACKSPACE) {
            if (count == 0) continue;
            draw_text_cursor(t);
            // Vertical captions run up the screen, so going back one character adds to y.
            if (t.vertical)
                cursor_y = static_cast<int16_t>(cursor_y + t.advance);
            else
                cursor_x = static_cast<int16_t>(cursor_x - t.advance);
            --count;
            // Drawing the same glyph again by exclusive-or brings back what lay beneath, which is
            // why the typed characters are remembered. A painted glyph is covered with colour 0
            // instead.
            if (t.orxor == XOR_MODE)
                draw_glyph(t, static_cast<unsigned char>(text[count]));
            else
                draw_pattern_area(solid_pattern, 0, cursor_x, cursor_y, 0, 1);
            layout_edited();
            draw_text_cursor(t);
            continue;
        }
        if (key < 32 || key > 126) continue;
        draw_text_cursor(t);
        if (count < 80) text[count++] = static_cast<char>(key);
        draw_glyph(t, key);
        if (t.vertical)
            cursor_y = static_cast<int16_t>(cursor_y - t.advance);
        else
            cursor_x = static_cast<int16_t>(cursor_x + t.advance);
        // The cursor was already removed before the glyph was drawn, so leaving at an edge needs
        // no further erasing.
        if (cursor_x >= PICTURE_X_MAX - 8) {
            cursor_x = PICTURE_X_MAX;
            break;
        }
        if (cursor_y <= 0) {
            cursor_y = 0;
            break;
        }
        draw_text_cursor(t);
    }
    undo_end();
    pointer_show();
}

}  // namespace

void text_tool() {
    setmode(MODE_TEXT);
    text_settings t{big_font, 8, false, 0, 1};
    int a = ask(9, 22, "Use Big or Small characters <B/S> ?", 58, 'S', 'S', 'B');
    // Esc at a question leaves before enter_picture, so there is no picture to save.
    if (a < 0) return;
    if (a) {
        t.font = small_font;
        t.advance = 5;
    }
    a = ask(11, 17, "Use Vertical or Horizontal characters <V/H> ?", 63, 'V', 'V', 'H');
    if (a < 0) return;
    t.vertical = a == 1;
    a = ask(13, 20, "Draw characters or XOR characters <D/X> ?", 61, 'X', 'X', 'D');
    if (a < 0) return;
    t.orxor = a ? XOR_MODE : 0;

    enter_picture(draw_colour_swatches);
    for (;;) {
        // With the mouse the loop polls; with the keyboard tool_key simply waits.
        if (using_mouse() && !kbhit() && !mouse_button_event()) continue;
        int key = tool_key();
        int dx = 0, dy = 0;
        if (key == KEY_ESC) {
            leave_picture();
            return;
        }
        if (key == KEY_SPACE) {
            if (using_mouse()) mouse_pos(&cursor_x, &cursor_y);
            // A true result means the cursor was in the colour column, even below the last swatch,
            // so no caption starts there.
            if (!swatch_at_cursor(&t.colour)) type_text(t);
        } else if (direction_of_key(key, &dx, &dy)) {
            cursor_step(dx, dy, 1, 0, 320, 0, 199);
        } else if (is_undo_key(key)) {
            // The place has to match the one type_text gives undo_begin: status column bytes below
            // row 0 are passed over when one was taken under a panel and the other not.
            undo_command_under_pointer(key, PICTURE_PANEL);
        } else if (key >= '1' && key <= '9' && key != '5') {
            static const int pad_dx[10] = {0, -1, 0, 1, -1, 0, 1, -1, 0, 1};
            static const int pad_dy[10] = {0, 1, 1, 1, 0, 0, 0, -1, -1, -1};
            // The digits act as a keypad with steps of 8: '7' gives (-1, -1), up and to the left.
            cursor_step(pad_dx[key - '0'], pad_dy[key - '0'], 8, 0, 320, 0, 199);
        }
    }
}
