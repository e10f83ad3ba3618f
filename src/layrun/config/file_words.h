#pragma once
// The 16-bit words of the program's files: little-endian, low byte first.
#include <cstdint>

// Writes `word` at `out` and returns the place after it.
inline uint8_t* put_word(uint8_t* out, unsigned word) {
    out[0] = static_cast<uint8_t>(word & 0xFF);
    out[1] = static_cast<uint8_t>((word >> 8) & 0xFF);
    return out + 2;
}

// The word at `in`.
inline unsigned get_word(const uint8_t* in) { return in[0] | (in[1] << 8); }
