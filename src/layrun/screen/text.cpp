/*
 * Writes big_font characters down the status column in steps of 8 rows, and turns patterns for
 * vertical text.
 */
#include "text.h"

#include "fonts.h"
#include "g2/g2.h"
#include "screen.h"

namespace {

const uint8_t* glyph(const uint8_t* font, int ch) {
    // Characters outside the font become blanks, keeping the offset inside its 95 glyphs.
    if (ch < 32 || ch > 126) ch = 32;
    return font + (ch - 32) * 8;
}

void column_glyph(int ch, int y) { draw_pattern(glyph(big_font, ch), 1, STATUS_CELL_X, y, 0, 1); }

}  // namespace

void rotate_pattern(uint8_t* pattern) {
    // A separate copy is needed because writing in place would overwrite rows not yet read.
    uint8_t turned[8] = {0};
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
            if (pattern[r] & (0x80 >> k)) turned[7 - k] |= static_cast<uint8_t>(0x80 >> r);
    for (int r = 0; r < 8; ++r) pattern[r] = turned[r];
}

void column_message(const char* text) {
    int i = 0;
    for (; i < 20 && text[i]; ++i) column_glyph(static_cast<unsigned char>(text[i]), 3 + 8 * i);
    for (; i < 20; ++i) column_glyph(' ', 3 + 8 * i);
}

void column_number(int n) {
    column_glyph('0' + n % 10, 139);
    // Counting by ones, the higher digits change only here, as from 129 to 130.
    if (n % 10 == 0) {
        column_glyph('0' + (n / 10) % 10, 131);
        column_glyph('0' + (n / 100) % 10, 123);
    }
}
