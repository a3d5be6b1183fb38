// The page's picture and its place.
#include "hosts/web/picture.h"

#include <algorithm>

#include "hosts/shared/dac_colour.h"
#include "platform/pc.h"

namespace {

constexpr int CRT_ASPECT_WIDTH = 4;
constexpr int CRT_ASPECT_HEIGHT = 3;
constexpr int RGBA_BYTES = 4;
constexpr uint8_t OPAQUE = 0xFF;
constexpr uint32_t FNV_OFFSET = 2166136261u;
constexpr uint32_t FNV_PRIME = 16777619u;

}  // namespace

void indices_to_rgba(const uint8_t* indices, size_t count, const uint8_t palette[DAC_ENTRIES][3], uint8_t* out)
{
    uint8_t colours[DAC_ENTRIES][RGBA_BYTES];
    for (int i = 0; i < DAC_ENTRIES; i++) {
        for (int k = 0; k < 3; k++)
            colours[i][k] = widen_dac_component(palette[i][k]);
        colours[i][3] = OPAQUE;
    }
    for (size_t i = 0; i < count; i++)
        std::copy_n(colours[indices[i]], RGBA_BYTES, out + i * RGBA_BYTES);
}

PageLayout page_layout(int area_width, int area_height, int width, int height, const HostSettings& settings)
{
    PageLayout l;
    area_width = std::max(area_width, 1);
    area_height = std::max(area_height, 1);
    l.rect = settings.crt_aspect ? fit_picture(area_width, area_height, CRT_ASPECT_WIDTH, CRT_ASPECT_HEIGHT)
                                 : fit_picture(area_width, area_height, width, height);
    int kx = 1, ky = 1;
    if (settings.scale == ScaleMode::sharp) {
        kx = prescale_factor(l.rect.width, width);
        ky = prescale_factor(l.rect.height, height);
    }
    l.canvas_width = kx * width;
    l.canvas_height = ky * height;
    bool same = l.canvas_width == l.rect.width && l.canvas_height == l.rect.height;
    l.smooth = !same && settings.scale != ScaleMode::nearest;
    return l;
}

uint32_t frame_hash(const uint8_t* display, const uint8_t dac[DAC_ENTRIES][3])
{
    uint32_t h = FNV_OFFSET;
    auto add = [&h](uint8_t byte) { h = (h ^ byte) * FNV_PRIME; };
    for (size_t i = 0; i < PC_DISPLAY_BYTES; i++)
        add(display[i]);
    for (int i = 0; i < DAC_ENTRIES; i++)
        for (int k = 0; k < 3; k++)
            add(dac[i][k]);
    return h;
}
