// Random outlines for the tests of the fill and the painting against the
// plain fill.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include "scene/tables.h"

// Random outlines of every kind the fill tells apart: small and on the
// screen, convex (so monotone) or not, far off to a side, huge, flat, of
// 0 to 30 entries, with coordinates up to the full 32-bit range.
class Outlines {
public:
    Polygon next()
    {
        Polygon p{};
        int kind = pick(0, 5);
        int n = kind == 5 ? pick(0, 3) : pick(3, MAX_CLIP_VERTS);
        p.clip_count = n;
        p.shade = pick(0, 1000);
        int32_t cx = pick(-100, 420), cy = pick(-100, 300), radius = pick(1, kind == 1 ? 40000 : 200);
        for (int k = 0; k < n; k++) {
            ClipVertex& c = p.clip[k];
            switch (kind) {
            case 0:  // anywhere near the screen, in any order
                c.sx = pick(-40, 360);
                c.sy = pick(-40, 240);
                break;
            case 1:
            case 2: {  // convex: points round a circle in order
                double a = 6.283185307179586 * k / n;
                c.sx = cx + static_cast<int32_t>(radius * std::cos(a));
                c.sy = cy + static_cast<int32_t>(radius * std::sin(a));
                break;
            }
            case 3:  // the projection's range
                c.sx = pick(-32608, 32927);
                c.sy = pick(-32648, 32887);
                break;
            case 4:  // any 32-bit value, or a flat outline
                c.sx = static_cast<int32_t>(random());
                c.sy = k % 2 ? cy : static_cast<int32_t>(random());
                break;
            default:
                c.sx = pick(-10, 330);
                c.sy = pick(-10, 210);
            }
        }
        return p;
    }

private:
    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }
    std::mt19937 random{20261222};
};
