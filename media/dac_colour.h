// The DAC's 6-bit colour components as the 8-bit ones of a host's screen,
// a PNG file or a terminal.
#pragma once

#include <cstdint>

// Widens a 6-bit DAC component to 8 bits: (c << 2) | (c >> 4), so 0 stays
// 0 and 63 becomes 255.
inline uint8_t widen_dac_component(uint8_t c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); }
