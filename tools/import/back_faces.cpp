// Back faces for open surfaces seen from behind in the first view.
#include "tools/import/back_faces.h"

#include <algorithm>
#include <cstdint>

#include "tools/import/geometry/ear_clip.h"
#include "tools/import/geometry/weld_points.h"

namespace {

using Normal = std::array<long long, 3>;

// Where the start camera's eye is, in model units.
constexpr std::array<long long, 3> START_EYE{0, START_CAMERA_Y, 0};

// The normal the viewer takes: from the first three vertices.
Normal facing_normal(const Model& model, const ModelPolygon& p)
{
    std::vector<int> first(p.index.begin(), p.index.begin() + std::min<size_t>(3, p.index.size()));
    return outline_normal(model.vertices, first);
}

// Positive when the eye is on the polygon's front side.
long double facing(const Model& model, const ModelPolygon& p)
{
    Normal n = facing_normal(model, p);
    const auto& v = model.vertices[p.index[0]];
    long double along = 0;
    for (int a = 0; a < 3; a++)
        along += static_cast<long double>(n[a]) * static_cast<long double>(START_EYE[a] - v[a]);
    return along;
}

std::vector<size_t> seen_from_behind(const Model& model)
{
    std::vector<size_t> behind;
    for (size_t i = 0; i < model.polygons.size(); i++)
        if (facing(model, model.polygons[i]) < 0)
            behind.push_back(i);
    return behind;
}

long double area_of(const Model& model, const ModelPolygon& p)
{
    Normal n = outline_normal(model.vertices, p.index);
    return static_cast<long double>(n[0]) * n[0] + static_cast<long double>(n[1]) * n[1] +
           static_cast<long double>(n[2]) * n[2];
}

}  // namespace

bool is_closed(const SourceMesh& mesh)
{
    // Points at one place are one point: readers may list a point twice.
    // The place of each point: the point itself when the reader welded them.
    std::vector<uint32_t> welded;
    size_t places = mesh.points_welded ? mesh.points.size() : weld_points(mesh.points, welded);
    const uint32_t* id = mesh.points_welded ? nullptr : welded.data();
    auto place = [&](uint32_t point) { return id ? id[point] : point; };
    // Each edge under its lower end, the higher ends of each lower end
    // together, so that each list is short to sort.
    std::vector<uint32_t> start(places + 1, 0);
    auto each_edge = [&](auto&& with) {
        for (size_t f = 0; f < mesh.face_count(); f++) {
            size_t first = mesh.face_start[f], n = mesh.face_start[f + 1] - first;
            for (size_t k = 0; k < n; k++) {
                uint32_t a = place(mesh.corners[first + k]), b = place(mesh.corners[first + (k + 1) % n]);
                if (a != b)
                    with(std::min(a, b), std::max(a, b));
            }
        }
    };
    each_edge([&](uint32_t low, uint32_t) { start[low + 1]++; });
    for (size_t i = 1; i < start.size(); i++)
        start[i] += start[i - 1];
    std::vector<uint32_t> high(start.back()), fill(start.begin(), start.end() - 1);
    each_edge([&](uint32_t low, uint32_t h) { high[fill[low]++] = h; });
    for (size_t low = 0; low < places; low++) {
        uint32_t* begin = high.data() + start[low];
        uint32_t* end = high.data() + start[low + 1];
        std::sort(begin, end);
        for (uint32_t* i = begin; i != end;) {
            uint32_t* j = i;
            while (j != end && *j == *i)
                j++;
            if (j - i < 2)
                return false;
            i = j;
        }
    }
    return true;
}

size_t polygons_seen_from_behind(const Model& model) { return seen_from_behind(model).size(); }

size_t add_back_faces(Model& model, size_t max_polygons)
{
    std::vector<size_t> behind = seen_from_behind(model);
    std::vector<long double> area(model.polygons.size(), 0);
    for (size_t i : behind)
        area[i] = area_of(model, model.polygons[i]);
    std::stable_sort(behind.begin(), behind.end(), [&](size_t a, size_t b) { return area[a] > area[b]; });
    size_t added = 0;
    for (size_t i : behind) {
        if (model.polygons.size() >= max_polygons)
            break;
        ModelPolygon back = model.polygons[i];
        std::reverse(back.index.begin(), back.index.end());
        if (!rotate_to_widest_corner(model.vertices, back.index))
            continue;
        model.polygons.push_back(std::move(back));
        added++;
    }
    return added;
}
