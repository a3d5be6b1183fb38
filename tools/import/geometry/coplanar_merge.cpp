// Greedy merging of coplanar triangles: each polygon grows from its seed
// across its edges while the triangle beyond lies in the seed's plane,
// shares its ramp and leaves the outline convex.
#include "tools/import/geometry/coplanar_merge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

namespace {

// Whole-unit points of a flat face lie within this distance of its plane,
// and its triangles' normals within this angle of each other, once rounded.
constexpr double PLANE_TOLERANCE = 1.0;
constexpr double NORMAL_TOLERANCE_COS = 0.99939;  // cos 2 degrees
constexpr int NO_TRIANGLE = -1;

using Vec3 = std::array<double, 3>;

// The edge is directed: from fills the upper 32 bits and to the lower, so (1, 2) and (2, 1) are
// different keys. The casts through uint32_t keep a sign from spreading into the upper half.
uint64_t edge_key(int from, int to) { return static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32 | static_cast<uint32_t>(to); }

struct Plane {
    Vec3 normal;  // unit
    Point3 at;
};

// length comes out as twice the triangle's area. A triangle without area keeps a zero normal,
// which fails the angle test in merge_coplanar, so it neither grows nor is absorbed.
Vec3 triangle_normal(const std::vector<Point3>& points, const std::array<int, 3>& t, double& length)
{
    const Point3 &a = points[t[0]], &b = points[t[1]], &c = points[t[2]];
    double u[3] = {double(b[0] - a[0]), double(b[1] - a[1]), double(b[2] - a[2])};
    double v[3] = {double(c[0] - a[0]), double(c[1] - a[1]), double(c[2] - a[2])};
    Vec3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0)
        for (double& c : n)
            c /= length;
    return n;
}

double distance_to(const Plane& plane, const Point3& p)
{
    double d = 0;
    for (int a = 0; a < 3; a++)
        d += plane.normal[a] * (p[a] - plane.at[a]);
    return std::abs(d);
}

// The outline seen along the plane's normal turns left at every corner, or
// runs straight on.
bool convex_in(const Plane& plane, const std::vector<Point3>& points, const std::vector<int>& loop)
{
    // The outline is flattened by leaving out the normal's largest axis, which shrinks it least.
    // For normal (0, 0, -1) that is z, and swapping u and v undoes the mirroring, so a left turn
    // still counts as positive.
    int drop = 0;
    for (int a = 1; a < 3; a++)
        if (std::abs(plane.normal[a]) > std::abs(plane.normal[drop]))
            drop = a;
    int u = (drop + 1) % 3, v = (drop + 2) % 3;
    if (plane.normal[drop] < 0)
        std::swap(u, v);
    size_t n = loop.size();
    for (size_t i = 0; i < n; i++) {
        const Point3 &a = points[loop[i]], &b = points[loop[(i + 1) % n]], &c = points[loop[(i + 2) % n]];
        long long turn = static_cast<long long>(b[u] - a[u]) * (c[v] - a[v]) -
                         static_cast<long long>(b[v] - a[v]) * (c[u] - a[u]);
        if (turn < 0)
            return false;
    }
    return true;
}

int third_corner(const std::array<int, 3>& t, int u, int v)
{
    for (int c : t)
        if (c != u && c != v)
            return c;
    return NO_TRIANGLE;
}

}  // namespace

std::vector<MergedPolygon> merge_coplanar(const std::vector<Point3>& points,
                                          const std::vector<std::array<int, 3>>& triangles,
                                          const std::vector<int>& ramps, int max_verts)
{
    size_t count = triangles.size();
    std::vector<Vec3> normal(count);
    std::vector<double> area(count);
    std::unordered_map<uint64_t, int> owner;
    owner.reserve(count * 3);
    for (size_t t = 0; t < count; t++) {
        normal[t] = triangle_normal(points, triangles[t], area[t]);
        // Where two triangles run one edge in the same direction the first keeps it, and the other
        // cannot be reached across that edge.
        for (int k = 0; k < 3; k++)
            owner.try_emplace(edge_key(triangles[t][k], triangles[t][(k + 1) % 3]), static_cast<int>(t));
    }
    std::vector<size_t> seeds(count);
    std::iota(seeds.begin(), seeds.end(), 0);
    std::stable_sort(seeds.begin(), seeds.end(), [&](size_t a, size_t b) { return area[a] > area[b]; });

    std::vector<char> used(count, 0);
    std::vector<MergedPolygon> polygons;
    for (size_t seed : seeds) {
        if (used[seed])
            continue;
        used[seed] = 1;
        const auto& s = triangles[seed];
        std::vector<int> loop(s.begin(), s.end());
        // The plane stays the seed's while the polygon grows. Were it moved along, small tilts
        // could add up and bend the polygon round a curved surface.
        Plane plane{normal[seed], points[s[0]]};
        bool grew = true;
        // Each step adds one vertex, so testing before it keeps a growing outline within
        // max_verts.
        while (grew && static_cast<int>(loop.size()) < max_verts) {
            grew = false;
            for (size_t k = 0; k < loop.size() && !grew; k++) {
                int u = loop[k], v = loop[(k + 1) % loop.size()];
                // A neighbour wound the same way runs the shared edge backwards, hence v to u.
                auto beyond = owner.find(edge_key(v, u));
                if (beyond == owner.end())
                    continue;
                int t = beyond->second;
                if (used[t] || ramps[t] != ramps[seed])
                    continue;
                int w = third_corner(triangles[t], u, v);
                // A corner already in the outline would make it visit one point twice, so that
                // triangle is left for another polygon.
                if (w == NO_TRIANGLE || std::find(loop.begin(), loop.end(), w) != loop.end())
                    continue;
                const Vec3& n = normal[t];
                // Both tests are needed: a tiny triangle can be steeply tilted and still lie
                // within a unit, while a long one at a slight angle can reach far off the plane.
                if (n[0] * plane.normal[0] + n[1] * plane.normal[1] + n[2] * plane.normal[2] < NORMAL_TOLERANCE_COS ||
                    distance_to(plane, points[w]) > PLANE_TOLERANCE)
                    continue;
                std::vector<int> grown = loop;
                // w goes between u and v: outline 0, 1, 2 with k = 0 and w = 3 becomes 0, 3, 1, 2.
                // For the last k it is appended, which is again between the last corner and the
                // first.
                grown.insert(grown.begin() + static_cast<long>(k) + 1, w);
                if (!convex_in(plane, points, grown))
                    continue;
                loop = std::move(grown);
                used[t] = 1;
                grew = true;
            }
        }
        polygons.push_back({std::move(loop), ramps[seed]});
    }
    return polygons;
}
