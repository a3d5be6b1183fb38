// icon_gen: the desktop icons, square pictures cut from a frame the viewer
// drew, in the sizes desktops ask for.
//
// Usage: icon_gen FRAME.png OUT_DIR SIZE...
// Reads an 8-bit indexed 320x200 frame (v10 render -o) and writes
// OUT_DIR/SIZExSIZE/skyroam.png, an RGB PNG, for each SIZE.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/video.h"
#include "media/png.h"
#include "tools/import/geometry/srgb.h"

namespace {

// The frame fills a 4:3 screen, so a square of it is all its rows and
// three quarters of its columns, taken from the middle.
constexpr int CROP_WIDTH = SCREEN_WIDTH * 3 / 4;
constexpr int CROP_HEIGHT = SCREEN_HEIGHT;
constexpr int CROP_LEFT = (SCREEN_WIDTH - CROP_WIDTH) / 2;
constexpr int CHANNELS = 3;
constexpr int MIN_SIZE = 1;
constexpr int MAX_SIZE = 1024;

// A square of size x size pixels, RGB, 8 bits a channel, row-major.
using Picture = std::vector<uint8_t>;

// How much of source cell i (of unit width) lies within [start, end).
double overlap(int i, double start, double end)
{
    return std::fmax(0.0, std::fmin(end, i + 1.0) - std::fmax(start, static_cast<double>(i)));
}

// The crop scaled to size x size: each icon pixel is the mean, in linear
// light, of the frame area it covers.
Picture scale_crop(const std::string& frame, const uint8_t palette[256][3], int size)
{
    Picture out(static_cast<size_t>(size) * size * CHANNELS);
    double step_x = static_cast<double>(CROP_WIDTH) / size;
    double step_y = static_cast<double>(CROP_HEIGHT) / size;
    for (int oy = 0; oy < size; oy++)
        for (int ox = 0; ox < size; ox++) {
            double x0 = ox * step_x, x1 = x0 + step_x, y0 = oy * step_y, y1 = y0 + step_y;
            double sum[CHANNELS] = {}, weight = 0;
            for (int y = static_cast<int>(y0); y < y1 && y < CROP_HEIGHT; y++)
                for (int x = static_cast<int>(x0); x < x1 && x < CROP_WIDTH; x++) {
                    double w = overlap(x, x0, x1) * overlap(y, y0, y1);
                    uint8_t index = static_cast<uint8_t>(frame[static_cast<size_t>(y) * SCREEN_WIDTH + CROP_LEFT + x]);
                    for (int c = 0; c < CHANNELS; c++)
                        sum[c] += w * srgb_to_linear(palette[index][c] / 255.0);
                    weight += w;
                }
            for (int c = 0; c < CHANNELS; c++)
                out[(static_cast<size_t>(oy) * size + ox) * CHANNELS + c] =
                    static_cast<uint8_t>(std::lround(linear_to_srgb(sum[c] / weight) * 255));
        }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("Usage: icon_gen FRAME.png OUT_DIR SIZE...\n", stderr);
        return 2;
    }
    std::string frame, error;
    int width = 0, height = 0;
    uint8_t palette[256][3];
    if (!read_indexed_png(argv[1], frame, width, height, palette, error)) {
        std::fprintf(stderr, "icon_gen: %s\n", error.c_str());
        return 1;
    }
    if (width != SCREEN_WIDTH || height != SCREEN_HEIGHT) {
        std::fprintf(stderr, "icon_gen: %s is %dx%d, not a %dx%d frame\n", argv[1], width, height, SCREEN_WIDTH,
                     SCREEN_HEIGHT);
        return 1;
    }
    for (int i = 3; i < argc; i++) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end || size < MIN_SIZE || size > MAX_SIZE) {
            std::fprintf(stderr, "icon_gen: '%s' is not a size from %d to %d\n", argv[i], MIN_SIZE, MAX_SIZE);
            return 2;
        }
        std::filesystem::path folder = std::filesystem::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size));
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (made) {
            std::fprintf(stderr, "icon_gen: cannot make %s: %s\n", folder.c_str(), made.message().c_str());
            return 1;
        }
        int n = static_cast<int>(size);
        if (!write_rgb_png((folder / "skyroam.png").string(), scale_crop(frame, palette, n).data(), n, n, error)) {
            std::fprintf(stderr, "icon_gen: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
