#pragma once
// The window icons of the programs (layrun, pixsmith, pixedit). Used only by
// backend_window.cpp.
#include <cstdint>

constexpr int WINDOW_ICON_SIZE = 32;

// Fills `argb` (WINDOW_ICON_SIZE x WINDOW_ICON_SIZE, rows from the top) with
// the icon of `program` as 0xAARRGGBB, transparent pixels 0; false for a
// program that has none.
bool window_icon(const char* program, uint32_t* argb);
