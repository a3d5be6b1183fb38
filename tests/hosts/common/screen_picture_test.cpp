// The window's picture: the whole-multiple prescale and the centred fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "hosts/common/screen_picture.h"
#include "media/dac_colour.h"

namespace {

TEST(ScreenPicture, PrescalesByTheLargestWholeMultipleButAtLeastTwice)
{
    // Each row holds an output size, a source size and the factor. An output no larger than its
    // source gives 1; a larger one gives the quotient rounded down, but at least 2. So 720 from
    // 200 is 3.6 and gives 3, while 960 from 720 is 1.33 and still gives 2.
    const int cases[][3] = {{960, 320, 3}, {720, 200, 3}, {1000, 320, 3}, {960, 720, 2},
                            {720, 400, 2}, {720, 720, 1}, {300, 320, 1}, {640, 320, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(prescale_factor(c[0], c[1]), c[2]) << c[0] << " from " << c[1];
}

TEST(ScreenPicture, FitsTheShapeCentred)
{
    struct Case {
        int ow, oh, aw, ah;
        PictureRect r;
    };
    // Spare space is halved and fractions are dropped: 1000x720 at 4:3 holds 960x720, so 40
    // columns are left and x is 20. In the 3x3 output a width of 3 calls for 2.25 rows, which
    // becomes 2, and the one spare row gives y 0.
    const Case cases[] = {
        {960, 720, 4, 3, {0, 0, 960, 720}},  {1000, 720, 4, 3, {20, 0, 960, 720}},
        {960, 1000, 4, 3, {0, 140, 960, 720}}, {1280, 720, 320, 200, {64, 0, 1152, 720}},
        {3, 3, 4, 3, {0, 0, 3, 2}},
    };
    for (const Case& c : cases) {
        PictureRect r = fit_picture(c.ow, c.oh, c.aw, c.ah);
        EXPECT_EQ(r.x, c.r.x);
        EXPECT_EQ(r.y, c.r.y);
        EXPECT_EQ(r.width, c.r.width);
        EXPECT_EQ(r.height, c.r.height);
    }
}

// The picture enlarged k times, then sampled at each output pixel's centre
// with a linear filter (edges clamped) or the nearest canvas pixel: the
// two renderer steps the CPU's one pass stands for, in floating point.
double reference_component(const std::vector<uint8_t>& indices, int width, int height, const uint8_t palette[][3],
                           const ScreenLayout& l, int x, int y, int component)
{
    // Clamping comes before the division, so samples off the canvas repeat its edge. The division
    // undoes the whole multiple: with a canvas 960 wide for a source of 320, canvas columns 3 to 5
    // read source column 1.
    auto value = [&](int cx, int cy) {
        int sx = std::clamp(cx, 0, l.canvas_width - 1) / (l.canvas_width / width);
        int sy = std::clamp(cy, 0, l.canvas_height - 1) / (l.canvas_height / height);
        return double(widen_dac_component(palette[indices[sy * width + sx]][component]));
    };
    double u = (x + 0.5) * l.canvas_width / l.rect.width, v = (y + 0.5) * l.canvas_height / l.rect.height;
    if (!l.smooth)
        return value(int(u), int(v));
    // Pixel centres lie at halves; this shift puts them on whole numbers, so an output the size of
    // the canvas blends nothing.
    u -= 0.5;
    v -= 0.5;
    // Truncation would be wrong here, as u can be negative at the left edge. With a canvas of 320
    // shown 960 wide, x 0 gives -0.33, so u0 is -1 and fu 0.67, and clamping makes both samples
    // column 0.
    int u0 = int(std::floor(u)), v0 = int(std::floor(v));
    double fu = u - u0, fv = v - v0;
    return (value(u0, v0) * (1 - fu) + value(u0 + 1, v0) * fu) * (1 - fv) +
           (value(u0, v0 + 1) * (1 - fu) + value(u0 + 1, v0 + 1) * fu) * fv;
}

TEST(ScreenPicture, TheScalingOnTheCpuIsTheWholeMultipleThenTheLastStep)
{
    struct Case {
        int output_width, output_height, width, height;
        ScaleMode scale;
        bool crt_aspect;
    };
    const Case cases[] = {
        {960, 720, 320, 200, ScaleMode::sharp, true},   {1000, 720, 320, 200, ScaleMode::sharp, true},
        {960, 600, 320, 200, ScaleMode::sharp, false},  {700, 500, 320, 200, ScaleMode::sharp, true},
        {960, 720, 720, 400, ScaleMode::sharp, true},   {640, 480, 720, 400, ScaleMode::sharp, true},
        {1000, 720, 320, 200, ScaleMode::nearest, true}, {960, 720, 320, 200, ScaleMode::linear, true},
    };
    uint8_t palette[DAC_ENTRIES][3];
    // The mask keeps components within 0..63, and each has its own step and offset so that swapped
    // channels show: entry 1 is 3, 21, 39.
    for (int i = 0; i < DAC_ENTRIES; i++)
        for (int k = 0; k < 3; k++)
            palette[i][k] = static_cast<uint8_t>((i * (k + 3) + k * 17) & 0x3F);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.output_width << "x" << c.output_height << " of " << c.width << "x" << c.height
                                        << " scale " << static_cast<int>(c.scale));
        HostSettings settings;
        settings.scale = c.scale;
        settings.crt_aspect = c.crt_aspect;
        ScreenLayout l = screen_layout(c.output_width, c.output_height, c.width, c.height, settings);
        std::vector<uint8_t> indices(static_cast<size_t>(c.width) * c.height);
        // Horizontal neighbours differ by 187 or 188 modulo 256, so they also differ in colour and
        // a sample one column off can be noticed.
        for (size_t i = 0; i < indices.size(); i++)
            indices[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
        std::vector<ScaleStep> columns = scale_steps(l.rect.width, c.width, l.canvas_width, l.smooth);
        std::vector<ScaleStep> rows = scale_steps(l.rect.height, c.height, l.canvas_height, l.smooth);
        std::vector<uint32_t> out(static_cast<size_t>(l.rect.width) * l.rect.height);
        // In two parts, the second starting mid-picture, as a changed band is drawn.
        int middle = l.rect.height / 3;
        scale_to_argb(indices.data(), c.width, palette, columns, rows, 0, middle - 1, out.data(), l.rect.width);
        // The last row is inclusive, and the output pointer addresses the first row drawn, not the
        // top of the picture. For 720 rows the parts are 0 to 239 and 240 to 719.
        scale_to_argb(indices.data(), c.width, palette, columns, rows, middle, l.rect.height - 1,
                      out.data() + static_cast<size_t>(middle) * l.rect.width, l.rect.width);
        int off = 0;
        double worst = 0;
        for (int y = 0; y < l.rect.height; y++)
            for (int x = 0; x < l.rect.width; x++) {
                uint32_t p = out[static_cast<size_t>(y) * l.rect.width + x];
                for (int k = 0; k < 3; k++) {
                    double want = reference_component(indices, c.width, c.height, palette, l, x, y, k);
                    // Red, green and blue sit at shifts 16, 8 and 0, below the alpha byte, which
                    // must be 0xFF.
                    double e = std::abs(double((p >> (16 - 8 * k)) & 0xFF) - want);
                    worst = std::max(worst, e);
                    off += e > 2;  // weights of 1/256, as a renderer's filter has
                }
                off += (p >> 24) != 0xFF;
            }
        EXPECT_EQ(off, 0) << worst;
        // The rows that show a band of source rows are the ones whose steps read it.
        int first, last;
        output_rows_showing(rows, 50, 59, first, last);
        // The range may hold extra rows but may not miss one, or redrawing a band would leave old
        // pixels there. The second source row counts only when its weight is not zero, since
        // otherwise it adds nothing.
        for (int y = 0; y < l.rect.height; y++) {
            bool shows = (rows[y].first >= 50 && rows[y].first <= 59) ||
                         (rows[y].weight && rows[y].second >= 50 && rows[y].second <= 59);
            EXPECT_TRUE(!shows || (y >= first && y <= last)) << y;
        }
        EXPECT_LE(first, last);
    }
}

}  // namespace
