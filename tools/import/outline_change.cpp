// The first view's outline of the full faces and of the simplified model,
// each drawn into a coverage screen and compared.
#include "tools/import/outline_change.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int COLUMNS = 320, ROWS = 200;
constexpr double FOCAL = 256, CENTRE_COLUMN = 160, CENTRE_ROW = 120;
constexpr double NEAR_DISTANCE = 50;  // the near plane, in front of the eye

struct Spot {
    double column, row;
    bool seen;  // in front of the near plane
};

// The start camera's projection: positive x left of the centre, up above it.
Spot project(const std::array<double, 3>& p)
{
    double depth = START_CAMERA_Y - p[1];
    if (depth < NEAR_DISTANCE)
        return {0, 0, false};
    return {CENTRE_COLUMN - FOCAL * p[0] / depth, CENTRE_ROW - FOCAL * p[2] / depth, true};
}

// Marks the pixels whose centres the triangle covers.
void cover(const Spot& a, const Spot& b, const Spot& c, std::vector<uint8_t>& screen)
{
    if (!a.seen || !b.seen || !c.seen)
        return;
    double area = (b.column - a.column) * (c.row - a.row) - (c.column - a.column) * (b.row - a.row);
    if (area == 0)
        return;
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.column, b.column, c.column}))));
    int x1 = std::min(COLUMNS - 1, static_cast<int>(std::ceil(std::max({a.column, b.column, c.column}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.row, b.row, c.row}))));
    int y1 = std::min(ROWS - 1, static_cast<int>(std::ceil(std::max({a.row, b.row, c.row}))));
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            if (screen[static_cast<size_t>(y) * COLUMNS + x])
                continue;  // covered already, by an earlier triangle
            double px = x + 0.5, py = y + 0.5;
            double wa = ((b.column - px) * (c.row - py) - (c.column - px) * (b.row - py)) / area;
            double wb = ((c.column - px) * (a.row - py) - (a.column - px) * (c.row - py)) / area;
            if (wa >= 0 && wb >= 0 && wa + wb <= 1)
                screen[static_cast<size_t>(y) * COLUMNS + x] = 1;
        }
}

}  // namespace

double first_view_overlap(const TriangleMesh& full_mesh, const std::array<double, 3>& offset, const Model& model)
{
    std::vector<uint8_t> full(static_cast<size_t>(COLUMNS) * ROWS, 0), simplified(full.size(), 0);
    // Each point projected once, however many triangles share it.
    std::vector<Spot> placed(full_mesh.points.size());
    for (size_t i = 0; i < placed.size(); i++) {
        const auto& p = full_mesh.points[i];
        placed[i] = project({p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]});
    }
    for (const auto& t : full_mesh.triangles)
        cover(placed[t[0]], placed[t[1]], placed[t[2]], full);
    auto vertex = [&](int i) {
        const auto& v = model.vertices[i];
        return project({static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])});
    };
    for (const ModelPolygon& p : model.polygons) {
        Spot o = vertex(p.index[0]);
        for (size_t k = 1; k + 1 < p.index.size(); k++)
            cover(o, vertex(p.index[k]), vertex(p.index[k + 1]), simplified);
    }
    size_t both = 0, either = 0;
    for (size_t i = 0; i < full.size(); i++) {
        both += full[i] && simplified[i];
        either += full[i] || simplified[i];
    }
    return either == 0 ? 1 : static_cast<double>(both) / static_cast<double>(either);
}
