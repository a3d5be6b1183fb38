// Convex splitting by ear clipping on the outline's own plane, with exact
// integer arithmetic on whole-unit points.
#include "tools/import/geometry/ear_clip.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

using Vec = std::array<long long, 3>;
// A point of the outline turned into its plane: the two coordinates that
// remain when the normal's largest axis is dropped, ordered so that the
// outline keeps its turning sense.
using Point2 = std::array<long long, 2>;

Vec sub(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Vec cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Wide enough for a corner's cross product times an outline's area vector.
__int128 dot(const Vec& a, const Vec& b)
{
    return static_cast<__int128>(a[0]) * b[0] + static_cast<__int128>(a[1]) * b[1] + static_cast<__int128>(a[2]) * b[2];
}

// Twice the signed area of the triangle a, b, c: positive when counter-clockwise.
long long turn(const Point2& a, const Point2& b, const Point2& c)
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

std::vector<Point2> flatten(const std::vector<Point3>& points, const std::vector<int>& loop, const Vec& normal)
{
    int drop = 0;
    for (int axis = 1; axis < 3; axis++)
        if (std::llabs(normal[axis]) > std::llabs(normal[drop]))
            drop = axis;
    int u = (drop + 1) % 3, v = (drop + 2) % 3;
    bool mirror = normal[drop] < 0;
    std::vector<Point2> flat;
    for (int id : loop) {
        const Point3& p = points[id];
        flat.push_back(mirror ? Point2{p[v], p[u]} : Point2{p[u], p[v]});
    }
    return flat;
}

bool is_convex(const std::vector<Point2>& flat)
{
    size_t n = flat.size();
    for (size_t i = 0; i < n; i++)
        if (turn(flat[i], flat[(i + 1) % n], flat[(i + 2) % n]) < 0)
            return false;
    return true;
}

// Drops the vertices where the outline runs straight on or turns back on
// itself, which ear clipping cannot take as ears.
std::vector<int> without_straight_vertices(std::vector<int> ids, std::vector<Point2> flat)
{
    bool changed = true;
    while (changed && ids.size() >= 3) {
        changed = false;
        size_t n = ids.size();
        for (size_t i = 0; i < n; i++) {
            size_t prev = (i + n - 1) % n, next = (i + 1) % n;
            if (turn(flat[prev], flat[i], flat[next]) == 0) {
                ids.erase(ids.begin() + static_cast<long>(i));
                flat.erase(flat.begin() + static_cast<long>(i));
                changed = true;
                break;
            }
        }
    }
    return ids;
}

bool inside_triangle(const Point2& p, const Point2& a, const Point2& b, const Point2& c)
{
    return turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0;
}

// Ear clipping of a simple counter-clockwise outline without straight
// vertices; returns triangles as positions into flat. An outline that
// crosses itself may have no ear left: its most convex corner is cut then,
// so the loop always ends.
std::vector<std::array<int, 3>> clip_ears(const std::vector<Point2>& flat)
{
    std::vector<int> ring(flat.size());
    for (size_t i = 0; i < ring.size(); i++)
        ring[i] = static_cast<int>(i);
    std::vector<std::array<int, 3>> triangles;
    while (ring.size() >= 3) {
        size_t n = ring.size();
        size_t ear = n, widest_at = n;
        long long widest = 0;
        for (size_t i = 0; i < n && ear == n; i++) {
            const Point2& a = flat[ring[(i + n - 1) % n]];
            const Point2& b = flat[ring[i]];
            const Point2& c = flat[ring[(i + 1) % n]];
            long long t = turn(a, b, c);
            if (t <= 0)
                continue;
            if (t > widest) {
                widest = t;
                widest_at = i;
            }
            bool empty = true;
            for (size_t k = 0; k < n && empty; k++) {
                const Point2& p = flat[ring[k]];
                if (p != a && p != b && p != c)
                    empty = !inside_triangle(p, a, b, c);
            }
            if (empty)
                ear = i;
        }
        if (ear == n)
            ear = widest_at;
        if (ear == n)  // no convex corner at all: nothing with area is left
            break;
        triangles.push_back({ring[(ear + n - 1) % n], ring[ear], ring[(ear + 1) % n]});
        ring.erase(ring.begin() + static_cast<long>(ear));
    }
    return triangles;
}

// Merges neighbouring pieces across their shared edge while the union stays
// convex and within max_verts (Hertel and Mehlhorn's greedy merge).
std::vector<std::vector<int>> merge_pieces(std::vector<std::vector<int>> pieces, const std::vector<Point2>& flat,
                                           size_t max_verts)
{
    // Directed edge (from, to) -> piece holding it.
    std::map<std::pair<int, int>, size_t> owner;
    for (size_t p = 0; p < pieces.size(); p++)
        for (size_t k = 0; k < pieces[p].size(); k++)
            owner[{pieces[p][k], pieces[p][(k + 1) % pieces[p].size()]}] = p;
    std::vector<bool> alive(pieces.size(), true);
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t p = 0; p < pieces.size(); p++) {
            if (!alive[p])
                continue;
            for (size_t k = 0; k < pieces[p].size(); k++) {
                std::vector<int>& a = pieces[p];
                int from = a[k], to = a[(k + 1) % a.size()];
                auto other = owner.find({to, from});
                if (other == owner.end() || other->second == p || !alive[other->second])
                    continue;
                std::vector<int>& b = pieces[other->second];
                if (a.size() + b.size() - 2 > max_verts)
                    continue;
                // a runs ... from, to ...; b runs ... to, from ...: splice b's
                // path from 'from' round to 'to' in between.
                size_t at = std::find(b.begin(), b.end(), from) - b.begin();
                std::vector<int> joined(a.begin(), a.begin() + static_cast<long>(k) + 1);
                for (size_t s = 1; s + 1 < b.size(); s++)
                    joined.push_back(b[(at + s) % b.size()]);
                joined.insert(joined.end(), a.begin() + static_cast<long>(k) + 1, a.end());
                std::vector<Point2> shape;
                for (int i : joined)
                    shape.push_back(flat[i]);
                if (!is_convex(shape))
                    continue;
                size_t gone = other->second;
                for (size_t s = 0; s < b.size(); s++)
                    owner.erase({b[s], b[(s + 1) % b.size()]});
                for (size_t s = 0; s < a.size(); s++)
                    owner.erase({a[s], a[(s + 1) % a.size()]});
                alive[gone] = false;
                a = joined;
                for (size_t s = 0; s < a.size(); s++)
                    owner[{a[s], a[(s + 1) % a.size()]}] = p;
                merged = true;
                k = static_cast<size_t>(-1);  // look at the grown piece again from its start
            }
        }
    }
    std::vector<std::vector<int>> out;
    for (size_t p = 0; p < pieces.size(); p++)
        if (alive[p])
            out.push_back(pieces[p]);
    return out;
}

// A convex outline of too many vertices, cut into fans that share vertex 0.
std::vector<std::vector<int>> cut_convex(const std::vector<int>& loop, size_t max_verts)
{
    std::vector<std::vector<int>> pieces;
    size_t start = 1;
    while (start + 1 < loop.size()) {
        std::vector<int> piece{loop[0]};
        for (size_t i = start; i < loop.size() && piece.size() < max_verts; i++)
            piece.push_back(loop[i]);
        start += piece.size() - 2;
        pieces.push_back(piece);
    }
    return pieces;
}

}  // namespace

std::array<long long, 3> outline_normal(const std::vector<Point3>& points, const std::vector<int>& loop)
{
    Vec n{0, 0, 0};
    for (size_t i = 0; i < loop.size(); i++) {
        const Point3& a = points[loop[i]];
        const Point3& b = points[loop[(i + 1) % loop.size()]];
        n[0] += static_cast<long long>(a[1] - b[1]) * (a[2] + b[2]);
        n[1] += static_cast<long long>(a[2] - b[2]) * (a[0] + b[0]);
        n[2] += static_cast<long long>(a[0] - b[0]) * (a[1] + b[1]);
    }
    return n;
}

std::vector<std::vector<int>> split_convex(const std::vector<Point3>& points, const std::vector<int>& loop,
                                           int max_verts)
{
    Vec normal = outline_normal(points, loop);
    if (normal == Vec{0, 0, 0} || loop.size() < 3)
        return {};
    size_t limit = static_cast<size_t>(std::max(max_verts, 3));
    std::vector<Point2> flat = flatten(points, loop, normal);
    if (is_convex(flat))
        return loop.size() <= limit ? std::vector<std::vector<int>>{loop} : cut_convex(loop, limit);

    // Work on positions into the loop, so a vertex that the outline visits
    // twice stays two corners.
    std::vector<int> positions(loop.size());
    for (size_t i = 0; i < loop.size(); i++)
        positions[i] = static_cast<int>(i);
    positions = without_straight_vertices(positions, flat);
    std::vector<Point2> kept;
    for (int i : positions)
        kept.push_back(flat[i]);
    std::vector<std::vector<int>> pieces;
    for (const auto& t : clip_ears(kept))
        pieces.push_back({t[0], t[1], t[2]});
    pieces = merge_pieces(pieces, kept, limit);
    for (auto& piece : pieces)
        for (int& i : piece)
            i = loop[positions[i]];
    return pieces;
}

bool rotate_to_widest_corner(const std::vector<Point3>& points, std::vector<int>& loop)
{
    Vec normal = outline_normal(points, loop);
    size_t n = loop.size();
    size_t best = n;
    __int128 widest = 0;
    for (size_t i = 0; i < n; i++) {
        const Point3& p0 = points[loop[i]];
        Vec c = cross(sub(points[loop[(i + 1) % n]], p0), sub(points[loop[(i + 2) % n]], p0));
        __int128 along = dot(c, normal);
        if (along > widest) {
            widest = along;
            best = i;
        }
    }
    if (best == n)
        return false;
    std::rotate(loop.begin(), loop.begin() + static_cast<long>(best), loop.end());
    return true;
}
