// 8-bit indexed PNG files, so palette indices survive exactly; and plain
// RGB ones for pictures made from them.
#pragma once

#include <cstdint>
#include <string>

#include "media/dac_colour.h"

// The PNG bytes of width x height indices with a 256-entry palette of
// 6-bit DAC colours. False with a message on failure.
bool encode_indexed_png(const uint8_t* pixels, int width, int height, const uint8_t dac[256][3], std::string& bytes,
                        std::string& error);

// Writes width x height indices with a 256-entry palette of 6-bit DAC
// colours. Returns false with a message on failure.
bool write_indexed_png(const std::string& path, const uint8_t* pixels, int width, int height,
                       const uint8_t dac[256][3], std::string& error);

// Reads an 8-bit indexed PNG back (tests and tools). The palette comes back
// as 8-bit colours.
bool read_indexed_png(const std::string& path, std::string& pixels, int& width, int& height,
                      uint8_t palette[256][3], std::string& error);

// Writes width x height RGB pixels, 3 bytes each, row after row. False
// with a message on failure.
bool write_rgb_png(const std::string& path, const uint8_t* pixels, int width, int height, std::string& error);
