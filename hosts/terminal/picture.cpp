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

int nearest_level(int value)
{
    int best = 0;
    for (int i = 1; i < CUBE_SIDE; i++)
        if (std::abs(CUBE_LEVELS[i] - value) < std::abs(CUBE_LEVELS[best] - value))
            best = i;
    return best;
}

int squared_distance(int r, int g, int b, int r2, int g2, int b2)
{
    return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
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
    int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    int lr = nearest_level(r), lg = nearest_level(g), lb = nearest_level(b);
    int cube = CUBE_FIRST + lr * CUBE_SIDE * CUBE_SIDE + lg * CUBE_SIDE + lb;
    int cube_distance = squared_distance(r, g, b, CUBE_LEVELS[lr], CUBE_LEVELS[lg], CUBE_LEVELS[lb]);
    int grey = std::clamp(((r + g + b) / COMPONENTS - GREY_BASE + GREY_STEP / 2) / GREY_STEP, 0, GREY_COUNT - 1);
    int level = GREY_BASE + grey * GREY_STEP;
    return squared_distance(r, g, b, level, level, level) < cube_distance ? GREY_FIRST + grey : cube;
}
