#include "palette.h"

// The sixteen standard colours, used for text attributes and mode 13.
const uint32_t ega_colours[16] = {
    0x000000,  // 0 black
    0x0000AA,  // 1 blue
    0x00AA00,  // 2 green
    0x00AAAA,  // 3 cyan
    0xAA0000,  // 4 red
    0xAA00AA,  // 5 magenta
    0xAA5500,  // 6 brown
    0xAAAAAA,  // 7 light grey
    0x555555,  // 8 dark grey
    0x5555FF,  // 9 light blue
    0x55FF55,  // 10 light green
    0x55FFFF,  // 11 light cyan
    0xFF5555,  // 12 light red
    0xFF55FF,  // 13 light magenta
    0xFFFF55,  // 14 yellow
    0xFFFFFF,  // 15 white
};

// Mode 5 on a colour card: the colour-burst bit off selects this palette.
const uint32_t cga_mode5_colours[4] = {
    0x000000,  // 0 black (the background)
    0x55FFFF,  // 1 light cyan
    0xFF5555,  // 2 light red
    0xFFFFFF,  // 3 white
};
