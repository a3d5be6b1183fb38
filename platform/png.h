// 8-bit indexed PNG files, so palette indices survive exactly.
#pragma once

#include <cstdint>
#include <string>

// Widens a 6-bit DAC component to 8 bits: (c << 2) | (c >> 4).
inline uint8_t widen_dac_component(uint8_t c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); }

// Writes width x height indices with a 256-entry palette of 6-bit DAC
// colours. Returns false with a message on failure.
bool write_indexed_png(const std::string& path, const uint8_t* pixels, int width, int height,
                       const uint8_t dac[256][3], std::string& error);

// Reads an 8-bit indexed PNG back (tests and tools). The palette comes back
// as 8-bit colours.
bool read_indexed_png(const std::string& path, std::string& pixels, int& width, int& height,
                      uint8_t palette[256][3], std::string& error);
