// Back faces for open surfaces seen from behind in the first view.
#include "tools/import/back_faces.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "tools/import/geometry/ear_clip.h"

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

// A point's place, -0 made 0.
struct PlaceKey {
    std::array<double, 3> p;
    bool operator==(const PlaceKey& o) const { return p == o.p; }
};
struct PlaceHash {
    size_t operator()(const PlaceKey& k) const
    {
        std::hash<double> h;
        return h(k.p[0]) * 0x9E3779B97F4A7C15ull ^ h(k.p[1]) * 0xC2B2AE3D27D4EB4Full ^ h(k.p[2]);
    }
};

}  // namespace

bool is_closed(const SourceMesh& mesh)
{
    // Points at one place are one point: readers may list a point twice.
    std::unordered_map<PlaceKey, uint32_t, PlaceHash> welded;
    std::vector<uint32_t> id(mesh.points.size());
    for (size_t i = 0; i < mesh.points.size(); i++) {
        PlaceKey k{{mesh.points[i][0] + 0.0, mesh.points[i][1] + 0.0, mesh.points[i][2] + 0.0}};
        id[i] = welded.try_emplace(k, static_cast<uint32_t>(welded.size())).first->second;
    }
    std::vector<uint64_t> edges;
    edges.reserve(mesh.corners.size());
    for (size_t f = 0; f < mesh.face_count(); f++) {
        size_t first = mesh.face_start[f], n = mesh.face_start[f + 1] - first;
        for (size_t k = 0; k < n; k++) {
            uint32_t a = id[mesh.corners[first + k]], b = id[mesh.corners[first + (k + 1) % n]];
            if (a != b)
                edges.push_back(static_cast<uint64_t>(std::min(a, b)) << 32 | std::max(a, b));
        }
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j] == edges[i])
            j++;
        if (j - i < 2)
            return false;
        i = j;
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
