#pragma once
#include <cstdint>
// The colours the adapters show, as 0x00RRGGBB.
extern const uint32_t ega_colours[16];
extern const uint32_t cga_mode5_colours[4];
