// Fitting, box-filtering and colour matching for the terminal's picture.
#include "hosts/terminal/picture.h"

#include <algorithm>
#include <cmath>

#include "media/dac_colour.h"
#include "platform/pc_host.h"

namespace {

constexpr int SHAPE_WIDTH = 4;  // the VGA picture fills a 4:3 screen
constexpr int SHAPE_HEIGHT = 3;
constexpr int COMPONENTS = 3;

// The 256-colour palette: six levels per component in the cube from entry
// 16, then 24 greys from entry 232.
constexpr int CUBE_LEVELS[] = {0, 95, 135, 175, 215, 255};
constexpr int CUBE_SIDE = 6;
constexpr int CUBE_FIRST = 16;
constexpr int GREY_FIRST = 232;
constexpr int GREY_COUNT = 24;
constexpr int GREY_BASE = 8;
constexpr int GREY_STEP = 10;

// The picture summed across each row: source row by destination column by
// component, in units of one source pixel's colour times its weight.
// Rewritten by every scale_picture.
std::vector<uint32_t> row_sums;

// A colour in OKLab, where equal distances look about equally different:
// plain RGB distance would turn the city's browns into mauves.
struct Lab {
    double l, a, b;
};

double linear_component(int value)
{
    double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Lab oklab(int red, int green, int blue)
{
    double r = linear_component(red), g = linear_component(green), b = linear_component(blue);
    double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double squared_distance(const Lab& x, const Lab& y)
{
    return (x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b);
}

// Entries 16..255 of the 256-colour palette in OKLab; filled at first use.
struct PaletteLab {
    Lab entries[256];
    PaletteLab()
    {
        for (int i = 0; i < CUBE_SIDE * CUBE_SIDE * CUBE_SIDE; i++)
            entries[CUBE_FIRST + i] = oklab(CUBE_LEVELS[i / (CUBE_SIDE * CUBE_SIDE)], CUBE_LEVELS[i / CUBE_SIDE % CUBE_SIDE],
                                            CUBE_LEVELS[i % CUBE_SIDE]);
        for (int i = 0; i < GREY_COUNT; i++) {
            int level = GREY_BASE + i * GREY_STEP;
            entries[GREY_FIRST + i] = oklab(level, level, level);
        }
    }
};

// Colours already matched, by a hash of the colour: the colour in the low
// 24 bits and its entry above them, 0 where none is kept (entries are 16 or
// more). Written by nearest_256_colour.
constexpr int MATCH_CACHE_BITS = 16;
uint32_t match_cache[1 << MATCH_CACHE_BITS];

int search_256_colour(uint32_t rgb)
{
    static const PaletteLab palette;
    Lab wanted = oklab(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    int best = CUBE_FIRST;
    double best_distance = squared_distance(wanted, palette.entries[best]);
    for (int i = CUBE_FIRST + 1; i < 256; i++)
        if (double d = squared_distance(wanted, palette.entries[i]); d < best_distance) {
            best = i;
            best_distance = d;
        }
    return best;
}

}  // namespace

PictureLayout fit_picture(int columns, int rows, double pixel_aspect)
{
    PictureLayout layout;
    layout.columns = std::max(columns, 1);
    layout.rows = std::max(rows, 1);
    int canvas_height = layout.rows * PIXELS_PER_CELL_ROW;
    if (!(pixel_aspect > 0) || !std::isfinite(pixel_aspect))
        pixel_aspect = 1.0;
    // A hair more, so that a width of exactly 80 does not come out as 79.999.
    double widest = canvas_height * SHAPE_WIDTH / (SHAPE_HEIGHT * pixel_aspect) + 1e-9;
    layout.width = std::max(1, std::min({layout.columns, static_cast<int>(widest), GRAPHICS_WIDTH}));
    double tall = layout.width * SHAPE_HEIGHT * pixel_aspect / SHAPE_WIDTH;
    layout.height = std::clamp(static_cast<int>(std::lround(tall)), 1, canvas_height);
    layout.left = (layout.columns - layout.width) / 2;
    layout.top = (canvas_height - layout.height) / 2;
    return layout;
}

int last_picture_row(const PictureLayout& layout)
{
    return (layout.top + layout.height - 1) / PIXELS_PER_CELL_ROW;
}

PictureLayout fit_picture_above_status_row(int columns, int rows, double pixel_aspect)
{
    PictureLayout layout = fit_picture(columns, rows, pixel_aspect);
    if (rows > 1 && last_picture_row(layout) >= rows - 1) {
        layout = fit_picture(columns, rows - 1, pixel_aspect);
        layout.rows = rows;  // the canvas is still the whole terminal
    }
    return layout;
}

BoxAxis box_axis(int source_length, int destination_length)
{
    // Measured in 1/destination_length of a source pixel: destination pixel
    // d spans [d * source, (d + 1) * source), source pixel s spans
    // [s * destination, (s + 1) * destination).
    BoxAxis axis;
    axis.source_length = source_length;
    axis.pixels.resize(destination_length);
    for (int d = 0; d < destination_length; d++) {
        int start = d * source_length, end = start + source_length;
        for (int s = start / destination_length; s < source_length && s * destination_length < end; s++) {
            int overlap = std::min(end, (s + 1) * destination_length) - std::max(start, s * destination_length);
            if (overlap > 0)
                axis.pixels[d].push_back({s, overlap});
        }
    }
    return axis;
}

void scale_picture(const uint8_t* pixels, const uint8_t dac[256][3], const BoxAxis& across, const BoxAxis& down,
                   std::vector<uint32_t>& out)
{
    uint8_t colours[DAC_ENTRIES][COMPONENTS];
    for (int i = 0; i < DAC_ENTRIES; i++)
        for (int c = 0; c < COMPONENTS; c++)
            colours[i][c] = widen_dac_component(dac[i][c]);

    int width = static_cast<int>(across.pixels.size());
    int height = static_cast<int>(down.pixels.size());
    row_sums.assign(static_cast<size_t>(down.source_length) * width * COMPONENTS, 0);
    for (int y = 0; y < down.source_length; y++) {
        const uint8_t* row = pixels + y * across.source_length;
        uint32_t* sums = &row_sums[static_cast<size_t>(y) * width * COMPONENTS];
        for (int x = 0; x < width; x++)
            for (const BoxWeight& w : across.pixels[x])
                for (int c = 0; c < COMPONENTS; c++)
                    sums[x * COMPONENTS + c] += static_cast<uint32_t>(w.weight) * colours[row[w.source]][c];
    }

    uint32_t total = static_cast<uint32_t>(across.source_length) * down.source_length;
    out.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t sum[COMPONENTS] = {0, 0, 0};
            for (const BoxWeight& w : down.pixels[y])
                for (int c = 0; c < COMPONENTS; c++)
                    sum[c] += static_cast<uint32_t>(w.weight) *
                              row_sums[(static_cast<size_t>(w.source) * width + x) * COMPONENTS + c];
            uint32_t rgb = 0;
            for (int c = 0; c < COMPONENTS; c++)
                rgb = rgb << 8 | (sum[c] + total / 2) / total;
            out[static_cast<size_t>(y) * width + x] = rgb;
        }
}

int nearest_256_colour(uint32_t rgb)
{
    rgb &= 0xFFFFFF;
    uint32_t slot = (rgb * 2654435761u) >> (32 - MATCH_CACHE_BITS);
    uint32_t kept = match_cache[slot];
    if (kept >> 24 != 0 && (kept & 0xFFFFFF) == rgb)
        return static_cast<int>(kept >> 24);
    int entry = search_256_colour(rgb);
    match_cache[slot] = static_cast<uint32_t>(entry) << 24 | rgb;
    return entry;
}
