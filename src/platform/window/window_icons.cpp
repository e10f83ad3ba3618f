// The window icons of the three programs, 32 x 32 pixels each as text art:
// '.' is transparent, 0..9 and a..f the sixteen EGA colours.
#include "window_icons.h"

#include "platform/palette.h"

#include <cstring>

namespace {

// Turns icon drawings kept as strings into 32-bit ARGB pixels for a program's window. The caller
// passes a program name and a buffer; window_icon looks the name up in the constant table, then
// walks the drawing character by character, with hex_value turning each colour digit into an index
// into ega_colours. Nothing is kept between calls, so they need no set order. The window back
// end's set_icon hands the filled buffer to SDL as an ARGB8888 surface.
struct program_icon {
    // Compared whole and case-sensitively with the name given to window_icon, so it must be
    // spelled exactly as the program gives it.
    const char* program;
    // Top row first. Each string needs WINDOW_ICON_SIZE characters and each icon that many
    // strings: the loops check neither, so a short string would be read past its end, and a
    // left-out row would be a null pointer.
    const char* rows[WINDOW_ICON_SIZE];
};

// A new icon needs only a new entry here, as the lookup runs over the whole array.
const program_icon icons[] = {
    // layrun: a steam locomotive on its rail
    {"layrun",
     {
         "777000..........................",
         "7777770.........................",
         "7777770.........................",
         "0077770.........................",
         ".077770.........................",
         "..000000000.....................",
         "....08888880.......000000000000.",
         "....08888880......08888888888880",
         ".....088880.......08888888888880",
         ".....088880........044444444440.",
         ".....088880..0000..044bbbbbb440.",
         ".....088880.0eeee0.044bbbbbb440.",
         ".....088880.0eeee0.044bbbbbb440.",
         "...0008888000eeee00044bbbbbb440.",
         "..04444444444444444444bbbbbb440.",
         "..04444444444444444444444444440.",
         "..0ccccccccccccccccc44444444440.",
         "..0ccccccccccccccccc44444444440.",
         "..0ccccccccccccccccc44444444440.",
         ".00ccccccccccccccccc44444444440.",
         "0888ccc00cccccc00ccc44440044440.",
         "0888c000000cc000000c44000000440.",
         "08888007700880077008880077008880",
         "08880077770000777700800777700880",
         ".0000077ffffffffffffffffff70000.",
         ".....00770000007700000007700....",
         "00000000000000000000000000000000",
         "77777770077777700777777700777777",
         "77777777777777777777777777777777",
         "06600660066006600660066006600660",
         ".00..00..00..00..00..00..00..00.",
         "................................",
     }},
    // pixsmith: a pencil over a grid of pixels
    {"pixsmith",
     {
         ".000000000000000000000000000000.",
         "07777777777777777777777777dd7770",
         "07fff7fff7fff7fff7fff7fffdddf7f0",
         "07fff7fff7fff7fff7fff7ffddddddf0",
         "07fff7fff7fff7fff7fff7f77dddddf0",
         "07777777777777777777776e77ddd770",
         "07fff7fff7fff7fff7fff6eee77df7f0",
         "07fff7fff7fff7fff7ff6eeeee7ff7f0",
         "07fff7fff7fff7fff7f6eeeee6fff7f0",
         "0777777777777777776eeeee67777770",
         "07fff7fff7fff7fff6eeeee6f7fff7f0",
         "07fff7fff7fff7ff6eeeee6ff7fff7f0",
         "07fff7fff7fff7f6eeeee6fff7fff7f0",
         "077777777777776eeeee677777777770",
         "07fff7fff7fff6eeeee6f7fff7fff7f0",
         "07fff7fff7ff6eeeee6ff7fff7fff7f0",
         "07fff7fff7f6eeeee6fff7fff7fff7f0",
         "07777777776eeeee6777777777777770",
         "07ccc7fff6eeeee617fff7fff7fff7f0",
         "07ccc7ff6eeeee6117fff7fff7fff7f0",
         "07ccc7f66eeee61117fff7fff7fff7f0",
         "0777777666ee67777777777777777770",
         "07eee766666627fff7fff7fff7fff7f0",
         "07eee766666227fff7fff7fff7fff7f0",
         "07eee006672227fff7fff7fff7fff7f0",
         "07777007777777777777777777777770",
         "0744474447fff7fff7fff7fff7fff7f0",
         "0744474447fff7fff7fff7fff7fff7f0",
         "0744474447fff7fff7fff7fff7fff7f0",
         "07777777777777777777777777777770",
         "07fff7fff7fff7fff7fff7fff7fff7f0",
         ".000000000000000000000000000000.",
     }},
    // pixedit: a strip of pictures, one struck out
    {"pixedit",
     {
         "................................",
         "................................",
         "................................",
         "00000000000000000000000000000000",
         "88888888888888888888888888888888",
         "88ff88ff88ff88ff88ff88ff88ff88ff",
         "88ff88ff88ff88ff88ff88ff88ff88ff",
         "88888888888888888888888888888888",
         "88888888888888888888888888888888",
         "88bbbbbbbbbbbbb8844bbbbbbbbb4488",
         "88bbbb2222bbbbb88b44bbbbbbb44b88",
         "88bbb222222bbbb88bb44bb4bb44bb88",
         "88bb22222222bbb88bbb4444444bbb88",
         "88bb22222222bbb88bbbb44444bbbb88",
         "88bb22222222bbb88bbb4444444bbb88",
         "88bb22222222bbb88bb444444444bb88",
         "88bbb222222bbbb88bbcc44c44ccbb88",
         "88bbbb2222bbbbb88bbc44ccc44cbb88",
         "88bbbbb666bbbbb88bb44ccccc44bb88",
         "88bbbbb666bbbbb88b44ccccccc44b88",
         "88bbbbb666bbbbb8844ccccccccc4488",
         "88bbbbb666bbbbb884bcccccccccb488",
         "88bbbbbbbbbbbbb88bbbbbbbbbbbbb88",
         "88888888888888888888888888888888",
         "88888888888888888888888888888888",
         "88ff88ff88ff88ff88ff88ff88ff88ff",
         "88ff88ff88ff88ff88ff88ff88ff88ff",
         "88888888888888888888888888888888",
         "00000000000000000000000000000000",
         "................................",
         "................................",
         "................................",
     }},
};

// Digits come before letters in ASCII, so one comparison separates them: '7' gives 7, 'c' gives 99
// - 97 + 10 = 12. Only 0..9 and lower-case a..f are valid; '.' would give -2, so the caller must
// sort it out first.
int hex_value(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

}  // namespace

// `argb` must have room for WINDOW_ICON_SIZE * WINDOW_ICON_SIZE values, and `program` must not be
// null, since strcmp reads it.
bool window_icon(const char* program, uint32_t* argb) {
    for (const auto& icon : icons) {
        if (std::strcmp(icon.program, program) != 0) continue;
        for (int y = 0; y < WINDOW_ICON_SIZE; ++y)
            for (int x = 0; x < WINDOW_ICON_SIZE; ++x) {
                const char c = icon.rows[y][x];
                // Pixels lie row after row without padding, which is why set_icon gives a pitch of
                // WINDOW_ICON_SIZE * 4 bytes. In the first icon, y = 1, x = 3 holds '7' and fills
                // element 1 * 32 + 3 = 35 with colour 7. The OR sets the alpha byte to opaque; '.'
                // becomes 0, alpha included, and never reaches hex_value.
                argb[y * WINDOW_ICON_SIZE + x] = c == '.' ? 0 : 0xFF000000u | ega_colours[hex_value(c)];
            }
        return true;
    }
    // No entry matched and the buffer is untouched; set_icon then returns without setting an icon.
    return false;
}
