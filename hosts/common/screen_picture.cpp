// The screen's picture in both modes.
#include "hosts/common/screen_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hosts/common/console_font.h"
#include "media/dac_colour.h"

// Black and the VGA's light grey (attribute 7); every other entry black.
const uint8_t TEXT_PALETTE[DAC_ENTRIES][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x2A, 0x2A, 0x2A},
};

namespace {

// The underline cursor covers these rows of its cell (the BIOS shape 13-14).
constexpr int CURSOR_FIRST_ROW = 13;
// Inclusive, counted from 0 at the top of the cell: the underline is two dots high.
constexpr int CURSOR_LAST_ROW = 14;
// Line-drawing characters, whose eighth column the VGA repeats in the ninth
// so that horizontal lines join up.
constexpr int LINE_GRAPHICS_FIRST = 0xC0;
constexpr int LINE_GRAPHICS_LAST = 0xDF;
constexpr uint8_t LEFTMOST_BIT = 0x80;

}  // namespace

// Lit in the first half of each blink period. seconds must not be negative: fmod keeps the sign,
// and a negative phase would count as lit.
bool cursor_lit(double seconds)
{
    double phase = std::fmod(seconds, CURSOR_BLINK_SECONDS);
    return phase < CURSOR_BLINK_SECONDS / 2;
}

// The cursor changes at every multiple of half a period. At the very moment of a change the result
// is a full half, not 0, so a wait of this length always moves on.
double seconds_to_cursor_change(double seconds)
{
    double half = CURSOR_BLINK_SECONDS / 2;
    return half - std::fmod(seconds, half);
}

void draw_text_screen(const TextScreen& screen, bool cursor_on, uint8_t* pixels)
{
    for (int row = 0; row < TEXT_ROWS; row++)
        for (int column = 0; column < TEXT_COLUMNS; column++) {
            uint8_t code = screen.cells[row][column];
            const uint8_t* glyph = CONSOLE_FONT[code];
            bool ninth_repeats = code >= LINE_GRAPHICS_FIRST && code <= LINE_GRAPHICS_LAST;
            bool cursor_here = cursor_on && row == screen.cursor_row && column == screen.cursor_column;
            for (int y = 0; y < TEXT_CELL_HEIGHT; y++) {
                // Rows follow each other without a gap. For cell row 1, column 2 and y = 3 the
                // offset is (16 + 3) * 720 + 18 = 13698.
                uint8_t* out = pixels + (row * TEXT_CELL_HEIGHT + y) * TEXT_PIXEL_WIDTH + column * TEXT_CELL_WIDTH;
                bool underline = cursor_here && y >= CURSOR_FIRST_ROW && y <= CURSOR_LAST_ROW;
                for (int x = 0; x < GLYPH_WIDTH; x++) {
                    bool lit = underline || (glyph[y] & (LEFTMOST_BIT >> x));
                    out[x] = lit ? TEXT_FOREGROUND : TEXT_BACKGROUND;
                }
                // Must follow the loop, since it copies the eighth dot just drawn. That dot may
                // belong to the underline, so the cursor is nine dots wide under line-drawing
                // characters and eight under others.
                out[GLYPH_WIDTH] = ninth_repeats ? out[GLYPH_WIDTH - 1] : TEXT_BACKGROUND;
            }
        }
}

namespace {

// Widens each palette entry once, which leaves the pixel loops a plain table lookup. The alpha
// byte is always 0xFF.
void argb_colours(const uint8_t palette[DAC_ENTRIES][3], uint32_t colours[DAC_ENTRIES])
{
    for (int i = 0; i < DAC_ENTRIES; i++)
        colours[i] = 0xFF000000u | widen_dac_component(palette[i][0]) << 16 | widen_dac_component(palette[i][1]) << 8 |
                     widen_dac_component(palette[i][2]);
}

}  // namespace

void indices_to_argb(const uint8_t* indices, size_t count, const uint8_t palette[DAC_ENTRIES][3], uint32_t* out)
{
    uint32_t colours[DAC_ENTRIES];
    argb_colours(palette, colours);
    for (size_t i = 0; i < count; i++)
        out[i] = colours[indices[i]];
}

// kx and ky must be at least 1 and pitch at least width * kx. Pixels between the end of a row and
// the next pitch are left alone.
void enlarge_to_argb(const uint8_t* indices, int width, int height, const uint8_t palette[DAC_ENTRIES][3], int kx,
                     int ky, uint32_t* out, size_t pitch)
{
    uint32_t colours[DAC_ENTRIES];
    argb_colours(palette, colours);
    size_t row_pixels = static_cast<size_t>(width) * kx;
    for (int y = 0; y < height; y++) {
        uint32_t* row = out + static_cast<size_t>(y) * ky * pitch;
        const uint8_t* source = indices + static_cast<size_t>(y) * width;
        uint32_t* at = row;
        for (int x = 0; x < width; x++)
            at = std::fill_n(at, kx, colours[source[x]]);
        // The first row of each group is built, the others copied from it. With width 2, kx 3, ky
        // 2 and pitch 8, pixels 0..5 are copied to 8..13.
        for (int copy = 1; copy < ky; copy++)
            std::copy_n(row, row_pixels, row + copy * pitch);
    }
}

// For a source of 320, a target of 1000 gives 3, 500 gives 2 (the division alone gives 1), 320
// gives 1, and 200 gives 1 instead of 0. source must not be 0.
int prescale_factor(int target, int source)
{
    constexpr int SMALLEST_ENLARGEMENT = 2;
    int k = target / source;
    if (k < SMALLEST_ENLARGEMENT && target > source)
        k = SMALLEST_ENLARGEMENT;
    return std::max(k, 1);
}

PictureRect fit_picture(int output_width, int output_height, int aspect_width, int aspect_height)
{
    PictureRect r;
    // Compare output_width / output_height with the aspect in integers.
    if (static_cast<int64_t>(output_width) * aspect_height > static_cast<int64_t>(output_height) * aspect_width) {
        // The output is wider than the shape, so its height decides. For 4:3 in 1920x1080, 5760 >
        // 4320 gives 1440x1080 at x = 240.
        r.height = output_height;
        r.width = static_cast<int>((static_cast<int64_t>(output_height) * aspect_width + aspect_height / 2) / aspect_height);
    } else {
        r.width = output_width;
        r.height = static_cast<int>((static_cast<int64_t>(output_width) * aspect_height + aspect_width / 2) / aspect_width);
    }
    // Rounding can reach 0 for an extreme shape: 10:1 in a 1x1 output gives a height of (1 + 5) /
    // 10 = 0.
    r.width = std::max(r.width, 1);
    r.height = std::max(r.height, 1);
    r.x = (output_width - r.width) / 2;
    r.y = (output_height - r.height) / 2;
    return r;
}

ScreenLayout screen_layout(int output_width, int output_height, int width, int height, const HostSettings& settings)
{
    ScreenLayout l;
    output_width = std::max(output_width, 1);
    output_height = std::max(output_height, 1);
    l.rect = settings.crt_aspect ? fit_picture(output_width, output_height, CRT_ASPECT_WIDTH, CRT_ASPECT_HEIGHT)
                                 : fit_picture(output_width, output_height, width, height);
    int kx = 1, ky = 1;
    // The two directions get their own multiples. A 320x200 picture in a 1440x1080 rect gets 4 and
    // 5, a canvas of 1280x1000, and so a smooth last step.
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

std::vector<ScaleStep> scale_steps(int output, int source, int canvas, bool smooth)
{
    std::vector<ScaleStep> steps(static_cast<size_t>(std::max(output, 0)));
    // Recovers the whole multiple, by which canvas pixels are later divided to get back to source
    // pixels.
    int k = std::max(canvas / std::max(source, 1), 1);
    for (int j = 0; j < output; j++) {
        ScaleStep& s = steps[j];
        if (!smooth) {
            // The canvas pixel under the output pixel's centre.
            int c = static_cast<int>((static_cast<int64_t>(2 * j + 1) * canvas) / (2 * static_cast<int64_t>(output)));
            s.first = s.second = std::min(c, canvas - 1) / k;
            s.weight = 0;
            continue;
        }
        // The centre's place on the canvas, in units of 1 / (2 * output):
        // (j + 0.5) * canvas / output - 0.5.
        int64_t at = static_cast<int64_t>(2 * j + 1) * canvas - output, unit = 2 * static_cast<int64_t>(output);
        int c0, c1, weight;
        // A centre at or before that of the first canvas pixel shows this pixel alone. It also
        // keeps negative values from the division and remainder below, which round towards zero.
        if (at <= 0) {
            c0 = c1 = 0;
            weight = 0;
        } else {
            c0 = static_cast<int>(at / unit);
            c1 = std::min(c0 + 1, canvas - 1);
            weight = static_cast<int>(((at % unit) * 256 + unit / 2) / unit);
            if (c0 >= canvas - 1) {
                c0 = c1 = canvas - 1;
                weight = 0;
            }
        }
        s.first = c0 / k;
        s.second = c1 / k;
        // Blending is needed only across an edge between source pixels. With source 2, canvas 4
        // and output 3, the middle pixel has at = 9 and unit = 6, so it lies between canvas pixels
        // 1 and 2: source 0 and 1, weight 128. The outer two fall within one source pixel and get
        // 0.
        s.weight = s.first == s.second ? 0 : weight;
        // Rounding can give a full 256, as for a remainder of 1999 in a unit of 2000. That is the
        // second pixel alone, stored as a plain step.
        if (s.weight == 256) {
            s.first = s.second;
            s.weight = 0;
        }
    }
    return steps;
}

namespace {

// a and b blended, b by weight / 256, rounded (two components at a time).
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight)
{
    uint32_t keep = 256 - weight;
    // Red and blue share one word. Each is at most 255 * 256 + 128 = 65408, below 65536, so blue
    // cannot carry into red. weight must be 0 to 256.
    uint32_t red_blue = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight + 0x800080u) >> 8) & 0xFF00FFu;
    uint32_t green = (((a & 0xFF00u) * keep + (b & 0xFF00u) * weight + 0x8000u) >> 8) & 0xFF00u;
    return 0xFF000000u | red_blue | green;
}

// One source row through the column steps.
void scale_row(const uint8_t* source, const uint32_t colours[DAC_ENTRIES], const std::vector<ScaleStep>& columns,
               bool blends, uint32_t* out)
{
    size_t n = columns.size();
    if (!blends) {
        for (size_t x = 0; x < n; x++)
            out[x] = colours[source[columns[x].first]];
        return;
    }
    for (size_t x = 0; x < n; x++) {
        const ScaleStep& s = columns[x];
        uint32_t a = colours[source[s.first]];
        out[x] = s.weight == 0 ? a : blend(a, colours[source[s.second]], static_cast<uint32_t>(s.weight));
    }
}

}  // namespace

void scale_to_argb(const uint8_t* indices, int width, const uint8_t palette[DAC_ENTRIES][3],
                   const std::vector<ScaleStep>& columns, const std::vector<ScaleStep>& rows, int first, int last,
                   uint32_t* out, size_t pitch)
{
    uint32_t colours[DAC_ENTRIES];
    argb_colours(palette, colours);
    bool blends = std::any_of(columns.begin(), columns.end(), [](const ScaleStep& s) { return s.weight != 0; });
    size_t n = columns.size();
    // The last two source rows scaled, and which rows they are.
    std::vector<uint32_t> scaled(2 * n);
    // -1 marks an empty slot and matches no source row.
    int held[2] = {-1, -1};
    auto row_of = [&](int source_row) -> const uint32_t* {
        for (int i = 0; i < 2; i++)
            if (held[i] == source_row)
                return scaled.data() + i * n;
        // Replace the one of the two further up the picture.
        int i = held[0] < held[1] ? 0 : 1;
        // Going down the picture, row 0 takes the second slot, row 1 the first, and row 2 then
        // replaces row 0. Neighbouring output rows thus share the scaled rows.
        scale_row(indices + static_cast<size_t>(source_row) * width, colours, columns, blends, scaled.data() + i * n);
        held[i] = source_row;
        return scaled.data() + i * n;
    };
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(rows.size()) - 1);
    for (int y = first; y <= last; y++) {
        const ScaleStep& s = rows[y];
        // Counted from first as clamped: a request from -3 puts picture row 0 at out itself.
        uint32_t* at = out + static_cast<size_t>(y - first) * pitch;
        const uint32_t* a = row_of(s.first);
        if (s.weight == 0) {
            std::memcpy(at, a, n * sizeof *at);
            continue;
        }
        // Needs source rows that never go back up from one step to the next. Otherwise a held row
        // further down could make the two rows of this step replace each other.
        const uint32_t* b = row_of(s.second);
        a = row_of(s.first);  // still held: the two rows are the last two asked for
        uint32_t weight = static_cast<uint32_t>(s.weight);
        for (size_t x = 0; x < n; x++)
            at[x] = blend(a[x], b[x], weight);
    }
}

// When no row matches, out_first is rows.size() and out_last -1, an empty range for scale_to_argb.
// With steps 0-0, 0-1 and 1-1, source row 1 gives output rows 1..2.
void output_rows_showing(const std::vector<ScaleStep>& rows, int first, int last, int& out_first, int& out_last)
{
    out_first = static_cast<int>(rows.size());
    out_last = -1;
    for (int y = 0; y < static_cast<int>(rows.size()); y++) {
        const ScaleStep& s = rows[y];
        if (s.second >= first && s.first <= last) {
            out_first = std::min(out_first, y);
            out_last = y;
        }
    }
}
