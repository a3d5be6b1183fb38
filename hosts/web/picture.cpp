// The page's picture and the hash of a frame.
#include "hosts/web/picture.h"

#include <algorithm>

#include "media/dac_colour.h"
#include "platform/pc.h"

namespace {

constexpr int RGBA_BYTES = 4;
constexpr uint8_t OPAQUE = 0xFF;
constexpr uint32_t FNV_OFFSET = 2166136261u;
constexpr uint32_t FNV_PRIME = 16777619u;

}  // namespace

void indices_to_rgba(const uint8_t* indices, size_t count, const uint8_t palette[DAC_ENTRIES][3], uint8_t* out)
{
    // Widening the palette once up front leaves only a four-byte table copy for each pixel.
    uint8_t colours[DAC_ENTRIES][RGBA_BYTES];
    for (int i = 0; i < DAC_ENTRIES; i++) {
        for (int k = 0; k < 3; k++)
            colours[i][k] = widen_dac_component(palette[i][k]);
        colours[i][3] = OPAQUE;
    }
    // The caller provides count * 4 bytes at out: pixel 3, for example, fills bytes 12 to 15.
    for (size_t i = 0; i < count; i++)
        std::copy_n(colours[indices[i]], RGBA_BYTES, out + i * RGBA_BYTES);
}

uint32_t frame_hash(const uint8_t* display, const uint8_t dac[DAC_ENTRIES][3])
{
    uint32_t h = FNV_OFFSET;
    // Unsigned arithmetic wraps at 32 bits, as the hash needs; a signed h could overflow.
    auto add = [&h](uint8_t byte) { h = (h ^ byte) * FNV_PRIME; };
    for (size_t i = 0; i < PC_DISPLAY_BYTES; i++)
        add(display[i]);
    // The palette is hashed too, so a colour change counts even when no index changes.
    for (int i = 0; i < DAC_ENTRIES; i++)
        for (int k = 0; k < 3; k++)
            add(dac[i][k]);
    return h;
}
