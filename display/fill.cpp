// Polygon fill: edges walked into per-row crossing tables, one span per row.
#include "display/fill.h"

#include <cstring>

int32_t edge_left[SCREEN_HEIGHT];
int32_t edge_right[SCREEN_HEIGHT];

namespace {
constexpr int SHADE_BYTE_MASK = 0xFF;
}

// The column and step are 16.16 values kept in 64 bits, so edges whose ends
// lie far off the screen still cross every row at the right column. Rows
// above the screen are stepped over in one multiplication, which gives the
// same column as adding the step row by row.
void scan_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (y0 > y1) {
        int32_t t = x0; x0 = x1; x1 = t;
        t = y0; y0 = y1; y1 = t;
    }
    int64_t dy = static_cast<int64_t>(y1) - y0;
    if (dy == 0)
        return;
    int64_t step = (static_cast<int64_t>(x1) - x0) * 65536 / dy;
    int64_t first = y0 < 0 ? 0 : y0;
    int64_t last = y1 > SCREEN_HEIGHT ? SCREEN_HEIGHT : y1;  // rows first .. last - 1
    int64_t x = static_cast<int64_t>(x0) * 65536 + (first - y0) * step;
    for (int64_t y = first; y < last; y++, x += step) {
        int64_t xi = x >> 16;
        if (xi < edge_left[y])
            edge_left[y] = xi < 0 ? 0 : static_cast<int32_t>(xi);
        if (xi > edge_right[y])
            edge_right[y] = xi > SCREEN_WIDTH ? SCREEN_WIDTH : static_cast<int32_t>(xi);
    }
}

void fill_polygon(const Polygon& polygon)
{
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        edge_left[y] = SCREEN_WIDTH;
        edge_right[y] = 0;
    }
    const ClipVertex* c = polygon.clip;
    int last = polygon.clip_count > 0 ? polygon.clip_count - 1 : 0;
    for (int i = 0; i < polygon.clip_count - 1; i++)
        scan_edge(c[i].sx, c[i].sy, c[i + 1].sx, c[i + 1].sy);
    scan_edge(c[last].sx, c[last].sy, c[0].sx, c[0].sy);
    uint8_t value = static_cast<uint8_t>(polygon.shade & SHADE_BYTE_MASK);
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        if (edge_left[y] < edge_right[y])
            std::memset(back_buffer + row_offset[y] + edge_left[y], value, edge_right[y] - edge_left[y]);
}
