// From what a reader read to a V10 model, one phase per function: the
// faces and points checked, turned into the viewer's axes, scaled, placed,
// rounded to whole units, split into convex polygons, and, over the
// limits, simplified and merged back into polygons.
#include "tools/import/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <utility>

#include "scene/tables.h"
#include "tools/import/geometry/coplanar_merge.h"
#include "tools/import/geometry/ear_clip.h"
#include "tools/import/back_faces.h"
#include "tools/import/first_view.h"
#include "tools/import/outline_change.h"
#include "tools/import/geometry/simplify.h"
#include "tools/import/progress.h"
#include "tools/model/counted.h"

namespace {

// Placing: the model's front must fit the screen seen from the start camera.
// Half the screen width and the rows above the centre, less a margin, over
// the focal length of 256. Without a size given the model is made as large
// as fills that view from PLACING_DISTANCE away: a few seconds' flight.
constexpr double FOCAL = 256;
constexpr double VISIBLE_HALF_WIDTH = 150;
constexpr double VISIBLE_ROWS_ABOVE = 110;
constexpr double MIN_PLACING_DISTANCE = 300;
// Seen from a little above, the model lies below the eye: in the rows
// below the centre, less a margin, with its top this far below the eye for
// each unit of distance to its nearest point.
constexpr double VISIBLE_ROWS_BELOW = 77;
constexpr double ABOVE_ELEVATION = 0.06;
// What the rows below the centre leave for the model's height, per unit of
// distance, once the eye is lifted above its top.
constexpr double HEIGHT_BELOW_PER_DISTANCE = VISIBLE_ROWS_BELOW / FOCAL - ABOVE_ELEVATION;
constexpr double PLACING_DISTANCE = 1000;
constexpr size_t MAX_FACE_VERTICES = MAX_VERTICES;  // more can only repeat vertices
// Collapses that move the surface less than this, in model units, vanish
// when the points are rounded to whole units.
constexpr double LOSSLESS_UNITS = 0.25;
constexpr double PERCENT = 100;
constexpr int FIRST_PROGRESS_STEP = 1 << 16;  // faces between progress redraws
// A simplified model whose polygons come to less than the limit over
// BUDGET_ROOM is simplified again with more triangles, at most this often.
constexpr double BUDGET_ROOM = 1.03;
constexpr int MAX_BUDGET_GROWTHS = 4;

using Vec3 = std::array<double, 3>;

std::string number_text(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

bool check_faces(const SourceMesh& mesh, std::string& error)
{
    if (mesh.face_count() == 0) {
        error = "the model has no faces";
        return false;
    }
    size_t triangles = 0;
    for (size_t f = 0; f < mesh.face_count(); f++)
        triangles += std::max<size_t>(mesh.face_start[f + 1] - mesh.face_start[f], 2) - 2;
    if (triangles > MAX_SOURCE_TRIANGLES) {
        error = "the model has " + counted(triangles, "triangle", "triangles") + ", more than the import takes (" +
                std::to_string(MAX_SOURCE_TRIANGLES) + ")";
        return false;
    }
    for (size_t f = 0; f < mesh.face_count(); f++) {
        size_t n = mesh.face_start[f + 1] - mesh.face_start[f];
        if (n > MAX_FACE_VERTICES) {
            error = "face " + std::to_string(f + mesh.numbered_from) + " has " + std::to_string(n) +
                    " vertices, more than a model can hold (" + std::to_string(MAX_VERTICES) + ")";
            return false;
        }
        for (size_t c = mesh.face_start[f]; c < mesh.face_start[f + 1]; c++)
            if (mesh.corners[c] >= mesh.points.size()) {
                error = "face " + std::to_string(f + mesh.numbered_from) + " names vertex " +
                        std::to_string(mesh.corners[c] + mesh.numbered_from) +
                        ", but the model has " + counted(mesh.points.size(), "vertex", "vertices");
                return false;
            }
    }
    return true;
}

bool check_points(const SourceMesh& mesh, std::string& error)
{
    for (size_t i = 0; i < mesh.points.size(); i++)
        for (double c : mesh.points[i]) {
            if (!std::isfinite(c)) {
                error = "vertex " + std::to_string(i + mesh.numbered_from) +
                        " has a coordinate that is not a finite number";
                return false;
            }
            if (std::abs(c) > MAX_SOURCE_COORDINATE) {
                error = "vertex " + std::to_string(i + mesh.numbered_from) + " has the coordinate " + number_text(c) +
                        ", beyond the largest a model may hold (" + number_text(MAX_SOURCE_COORDINATE) + ")";
                return false;
            }
        }
    return true;
}

std::vector<char> used_points(const SourceMesh& mesh, size_t point_count)
{
    std::vector<char> used(point_count, 0);
    for (uint32_t c : mesh.corners)
        used[c] = 1;
    return used;
}

// The mesh's points, taken from it, in the viewer's axes.
std::vector<Vec3> turned_points(SourceMesh& mesh, bool z_up)
{
    std::vector<Vec3> turned = std::move(mesh.points);
    for (Vec3& p : turned)
        p = turn_to_viewer_axes(p, z_up);
    return turned;
}
struct Bounds {
    Vec3 lo{HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    void add(const Vec3& p)
    {
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    double span(int axis) const { return hi[axis] - lo[axis]; }
};

Bounds bounds_of(const std::vector<Vec3>& points, const std::vector<char>& used)
{
    Bounds b;
    for (size_t i = 0; i < points.size(); i++)
        if (used[i])
            b.add(points[i]);
    return b;
}

// The scale that fills the first view from PLACING_DISTANCE: the width
// within the screen's width and the height, from the ground up, within the
// rows above the centre.
double scale_filling_the_view(const Bounds& b, bool from_above)
{
    double by_width = 2 * PLACING_DISTANCE * VISIBLE_HALF_WIDTH / FOCAL / b.span(0);
    double by_height = from_above ? PLACING_DISTANCE * HEIGHT_BELOW_PER_DISTANCE / b.span(2)
                                  : (PLACING_DISTANCE * VISIBLE_ROWS_ABOVE / FOCAL - GROUND_Z) / b.span(2);
    double scale = HUGE_VAL;
    if (b.span(0) > 0)
        scale = by_width;
    if (b.span(2) > 0)
        scale = std::min(scale, by_height);
    return scale;
}

bool find_scale(const Bounds& b, const ImportOptions& options, bool from_above, double& scale, std::string& error)
{
    scale = options.scale;
    if (scale > 0)
        return true;
    double longest = std::max({b.span(0), b.span(1), b.span(2)});
    if (!(longest > 0) || !std::isfinite(longest)) {
        error = "the model has no extent to fit";
        return false;
    }
    scale = options.fit > 0 ? options.fit / longest : scale_filling_the_view(b, from_above);
    if (!std::isfinite(scale)) {  // a model that is only deep: fill the view's width with its depth
        scale = 2 * PLACING_DISTANCE * VISIBLE_HALF_WIDTH / FOCAL / longest;
    }
    if (!std::isfinite(scale)) {  // a size so small that no double scales it up
        error = "the model is too small to scale: its longest side is " + number_text(longest) + " units";
        return false;
    }
    return true;
}

// The whole-unit shift that stands the model on the ground in front of the
// start camera, centred across its view, at the distance where its front
// fills the view; a whole number, so it moves every vertex exactly. Seen
// from above, its top is put a little below the eye instead, at the
// distance where it fills the rows below the centre.
Vec3 placing_offset(const std::vector<Vec3>& points, const std::vector<char>& used, double scale,
                    const ImportOptions& options, bool from_above)
{
    if (options.keep_origin)
        return {0, 0, 0};
    Bounds b;
    for (size_t i = 0; i < points.size(); i++)
        if (used[i])
            b.add({std::nearbyint(points[i][0] * scale), std::nearbyint(points[i][1] * scale),
                   std::nearbyint(points[i][2] * scale)});
    if (from_above) {
        double distance = std::max({b.span(0) / 2 * FOCAL / VISIBLE_HALF_WIDTH, b.span(2) / HEIGHT_BELOW_PER_DISTANCE,
                                    MIN_PLACING_DISTANCE});
        return {-std::nearbyint((b.lo[0] + b.hi[0]) / 2), std::nearbyint(START_CAMERA_Y - distance) - b.hi[1],
                -std::nearbyint(ABOVE_ELEVATION * distance) - b.hi[2]};
    }
    double distance = std::max({b.span(0) / 2 * FOCAL / VISIBLE_HALF_WIDTH,
                                (b.span(2) + GROUND_Z) * FOCAL / VISIBLE_ROWS_ABOVE, MIN_PLACING_DISTANCE});
    return {-std::nearbyint((b.lo[0] + b.hi[0]) / 2), std::nearbyint(START_CAMERA_Y - distance) - b.hi[1],
            GROUND_Z - b.lo[2]};
}

bool whole_units(double v, int& out)
{
    double r = std::nearbyint(v);
    if (!std::isfinite(r) || r < COORD_MIN || r > COORD_MAX)
        return false;
    out = static_cast<int>(r);
    return true;
}

// Names only the option the user gave: a scale the import chose fits.
std::string range_error(double scale, const ImportOptions& options)
{
    std::string text = "the model does not fit the coordinate range -32768..32767";
    if (options.scale > 0)
        return text + " at scale " + number_text(scale) + "; give a smaller --scale";
    if (options.fit > 0)
        return text + " at --fit " + number_text(options.fit) + "; give a smaller --fit";
    return text + (options.keep_origin ? " where the file places it; give --fit, or leave out --keep-origin"
                                       : "; give --fit");
}

uint64_t point_key(const Point3& p)
{
    constexpr uint64_t MASK = 0xFFFF;
    return (static_cast<uint64_t>(p[0]) & MASK) << 32 | (static_cast<uint64_t>(p[1]) & MASK) << 16 |
           (static_cast<uint64_t>(p[2]) & MASK);
}

// Whole-unit points in the order of `order` (point indices), one per
// distinct point: merged_id maps each point that occurs to its vertex.
// With `give_up_past` set, once more vertices than that are made the rest
// are only checked against the range: the model is then simplified, and its
// exact vertices thrown away.
bool round_points(const std::vector<Vec3>& points, const std::vector<uint32_t>& order, double scale,
                  const Vec3& offset, std::vector<Point3>& vertices, std::vector<int>& merged_id, int& merged,
                  std::optional<size_t> give_up_past = std::nullopt)
{
    std::unordered_map<uint64_t, int> id_of;
    merged_id.assign(points.size(), -1);
    merged = 0;
    for (uint32_t v : order) {
        if (merged_id[v] >= 0)
            continue;
        Point3 p;
        for (int a = 0; a < 3; a++)
            if (!whole_units(points[v][a] * scale + offset[a], p[a]))
                return false;
        if (give_up_past && vertices.size() > *give_up_past)
            continue;
        auto [it, fresh] = id_of.try_emplace(point_key(p), static_cast<int>(vertices.size()));
        if (fresh)
            vertices.push_back(p);
        else
            merged++;
        merged_id[v] = it->second;
    }
    return true;
}

int ramp_for(int face_ramp, const ImportOptions& options)
{
    if (options.color >= 0)
        return options.color;
    return face_ramp == NO_RAMP ? DEFAULT_IMPORT_RAMP : face_ramp;
}

// A face's outline over the whole-unit vertices, in the front's turning
// sense, without repeated neighbours, into loop (whose room is kept from
// face to face).
void outline_of(const SourceMesh& mesh, size_t face, const std::vector<int>& merged_id, bool flip,
                std::vector<int>& loop)
{
    loop.clear();
    for (size_t c = mesh.face_start[face]; c < mesh.face_start[face + 1]; c++) {
        int v = merged_id[mesh.corners[c]];
        if (loop.empty() || loop.back() != v)
            loop.push_back(v);
    }
    while (loop.size() > 1 && loop.front() == loop.back())
        loop.pop_back();
    if (flip)
        std::reverse(loop.begin(), loop.end());
}

// Every face as convex polygons of at most MAX_POLY_VERTS vertices, each
// turned to start at its widest corner.
// With `give_up_past` set, stops once the model holds more polygons than
// that: it is then simplified, and the split would be thrown away.
void build_polygons(const SourceMesh& mesh, const std::vector<int>& merged_id, const ImportOptions& options,
                    Model& model, ImportReport& report, std::optional<size_t> give_up_past)
{
    std::vector<int> loop;
    std::vector<std::vector<int>> pieces;
    for (size_t f = 0; f < mesh.face_count(); f++) {
        if (give_up_past && model.polygons.size() > *give_up_past)
            return;
        outline_of(mesh, f, merged_id, options.flip_winding, loop);
        pieces.clear();
        if (loop.size() >= 3)
            pieces = split_convex(model.vertices, loop, MAX_POLY_VERTS);
        int color = ramp_for(mesh.face_ramp[f], options);
        int kept = 0;
        for (std::vector<int>& piece : pieces) {
            if (!rotate_to_widest_corner(model.vertices, piece))
                continue;
            model.polygons.push_back({std::move(piece), color});
            kept++;
        }
        if (kept == 0)
            report.degenerate_faces++;
        else if (kept > 1)
            report.faces_split++;
        if (options.progress && f % FIRST_PROGRESS_STEP == 0)
            options.progress->step(f);
    }
}

size_t vertex_limit(const ImportOptions& options)
{
    return static_cast<size_t>(std::clamp(options.max_vertices, 0, MAX_VERTICES));
}

size_t polygon_limit(const ImportOptions& options)
{
    return static_cast<size_t>(std::clamp(options.max_polygons, 0, MAX_POLYGONS));
}

bool within_limits(const Model& model, const ImportOptions& options)
{
    return model.vertices.size() <= vertex_limit(options) && model.polygons.size() <= polygon_limit(options);
}

// Every limit the model is over, in one message.
std::string over_limits(const Model& model, const ImportOptions& options)
{
    std::vector<std::string> has, takes;
    size_t v = vertex_limit(options), p = polygon_limit(options);
    if (model.vertices.size() > v) {
        has.push_back(counted(model.vertices.size(), "vertex", "vertices"));
        takes.push_back(counted(v, "vertex", "vertices"));
    }
    if (model.polygons.size() > p) {
        has.push_back(counted(model.polygons.size(), "polygon", "polygons") + " after splitting");
        takes.push_back(counted(p, "polygon", "polygons"));
    }
    auto join = [](const std::vector<std::string>& parts) {
        return parts.size() == 2 ? parts[0] + " and " + parts[1] : parts[0];
    };
    bool viewer_limits = v == MAX_VERTICES && p == MAX_POLYGONS;
    return "the model has " + join(has) + ", but " + (viewer_limits ? "the viewer takes" : "you asked for") +
           " at most " + join(takes) + (options.simplify ? "" : " (without --no-simplify it is simplified to fit)");
}

// The exact conversion: every face kept, split where it must be.
bool convert_exactly(const SourceMesh& mesh, const std::vector<Vec3>& points, const std::vector<char>& used,
                     double scale, const Vec3& offset, const ImportOptions& options, ImportedModel& result,
                     std::string& error)
{
    std::vector<uint32_t> order;
    for (size_t i = 0; i < points.size(); i++)
        if (used[i])
            order.push_back(static_cast<uint32_t>(i));
    std::vector<int> merged_id;
    std::optional<size_t> vertices_past;
    if (options.simplify)
        vertices_past = vertex_limit(options);
    if (!round_points(points, order, scale, offset, result.model.vertices, merged_id, result.report.vertices_merged,
                      vertices_past)) {
        error = range_error(scale, options);
        return false;
    }
    // A model that will be simplified is not split: only the refusal of
    // --no-simplify counts its polygons after splitting.
    std::optional<size_t> give_up_past;
    if (options.simplify) {
        if (result.model.vertices.size() > vertex_limit(options))
            return true;
        give_up_past = polygon_limit(options);
    }
    if (options.progress)
        options.progress->phase("splitting faces", mesh.face_count());
    build_polygons(mesh, merged_id, options, result.model, result.report, give_up_past);
    return true;
}

// Marks the faces that repeat an earlier one exactly: the same corners in
// the same turning sense, from any start, and the same ramp. The
// simplifier takes a repeated face for a fold of the surface: it slows to
// a crawl and moves the surface far.
std::vector<char> repeated_faces(const SourceMesh& mesh, const ImportOptions& options, int& count)
{
    // Each face by a hash of its ramp and corners from the corner it starts
    // from (its lowest), in a table of the first face of each kind, looked
    // up in file order: a face equal to one already there repeats it.
    auto lowest_of = [&](uint32_t first, uint32_t n) {
        uint32_t lowest = 0;
        for (uint32_t k = 1; k < n; k++)
            if (mesh.corners[first + k] < mesh.corners[first + lowest])
                lowest = k;
        return lowest;
    };
    constexpr uint32_t EMPTY = ~0u;
    auto same = [&](size_t a, uint32_t lowest_a, size_t b) {
        if (ramp_for(mesh.face_ramp[a], options) != ramp_for(mesh.face_ramp[b], options))
            return false;
        uint32_t fa = mesh.face_start[a], na = mesh.face_start[a + 1] - fa;
        uint32_t fb = mesh.face_start[b], nb = mesh.face_start[b + 1] - fb;
        if (na != nb)
            return false;
        uint32_t lowest_b = lowest_of(fb, nb);
        for (uint32_t k = 0; k < na; k++)
            if (mesh.corners[fa + (lowest_a + k) % na] != mesh.corners[fb + (lowest_b + k) % nb])
                return false;
        return true;
    };
    // Open addressing, at most three quarters full: a slot holds a face and
    // the low half of its hash; the top bits of a multiple of the hash
    // choose the slot.
    struct Slot {
        uint32_t face = EMPTY;
        uint32_t check = 0;
    };
    int slot_bits = 1;
    while ((size_t{3} << slot_bits) < 4 * mesh.face_count())
        slot_bits++;
    size_t mask = (size_t{1} << slot_bits) - 1;
    std::vector<Slot> table(mask + 1);
    // A face's key: its lowest corner, its hash's low half, its first slot.
    struct Key {
        uint32_t lowest, check;
        size_t at;
    };
    auto key_of = [&](size_t f) {
        uint32_t first = mesh.face_start[f], n = mesh.face_start[f + 1] - first;
        uint32_t lowest = lowest_of(first, n);
        uint64_t hash = 0xCBF29CE484222325ULL ^ static_cast<uint32_t>(ramp_for(mesh.face_ramp[f], options));
        for (uint32_t k = 0; k < n; k++)
            hash = (hash ^ mesh.corners[first + (lowest + k) % n]) * 0x100000001B3ULL;  // FNV-1a
        return Key{lowest, static_cast<uint32_t>(hash),
                   static_cast<size_t>((hash * 0x9E3779B97F4A7C15ULL) >> (64 - slot_bits))};
    };
    // The keys of the next AHEAD faces are made, and their slots asked
    // for, before they are looked up: the table is far larger than the
    // caches, and the lookups then wait on memory side by side.
    constexpr size_t AHEAD = 16;
    Key ahead[AHEAD];
    auto make_ahead = [&](size_t f) {
        ahead[f % AHEAD] = key_of(f);
#if defined(__GNUC__)
        __builtin_prefetch(&table[ahead[f % AHEAD].at]);
#endif
    };
    for (size_t f = 0; f < std::min(AHEAD, mesh.face_count()); f++)
        make_ahead(f);
    std::vector<char> repeated(mesh.face_count(), 0);
    count = 0;
    for (size_t f = 0; f < mesh.face_count(); f++) {
        Key key = ahead[f % AHEAD];
        if (f + AHEAD < mesh.face_count())
            make_ahead(f + AHEAD);
        uint32_t lowest = key.lowest, check = key.check;
        for (size_t at = key.at;; at = (at + 1) & mask) {
            Slot& slot = table[at];
            if (slot.face == EMPTY) {
                slot = {static_cast<uint32_t>(f), check};
                break;
            }
            if (slot.check == check && same(f, lowest, slot.face)) {
                repeated[f] = 1;
                count++;
                break;
            }
        }
    }
    return repeated;
}

// The faces as triangles over the points (taken over, and scaled), fans over
// each outline, for the simplifier; a face repeated exactly is left out.
TriangleMesh triangles_of(const SourceMesh& mesh, std::vector<Vec3>&& points, double scale,
                          const ImportOptions& options, int& duplicates)
{
    TriangleMesh t;
    t.triangles.reserve(mesh.corners.size() >= 2 * mesh.face_count() ? mesh.corners.size() - 2 * mesh.face_count() : 0);
    t.ramps.reserve(t.triangles.capacity());
    t.points = std::move(points);
    for (Vec3& p : t.points)
        for (int a = 0; a < 3; a++)
            p[a] = p[a] * scale;
    std::vector<char> repeated = repeated_faces(mesh, options, duplicates);
    for (size_t f = 0; f < mesh.face_count(); f++) {
        if (repeated[f])
            continue;
        size_t first = mesh.face_start[f], n = mesh.face_start[f + 1] - first;
        int ramp = ramp_for(mesh.face_ramp[f], options);
        for (size_t k = 1; k + 1 < n; k++) {
            std::array<uint32_t, 3> tri{mesh.corners[first], mesh.corners[first + k], mesh.corners[first + k + 1]};
            if (options.flip_winding)
                std::swap(tri[1], tri[2]);
            t.triangles.push_back(tri);
            t.ramps.push_back(ramp);
        }
    }
    return t;
}

// The simplified triangles as whole-unit polygons: rounded, merged where
// they fall on one point, flat neighbours merged into convex polygons.
bool polygons_from(const Simplified& t, const std::vector<Vec3>& points, const Vec3& offset, double scale,
                   const ImportOptions& options, ImportedModel& result, std::string& error)
{
    std::vector<uint32_t> order;
    for (const auto& tri : t.triangles)
        order.insert(order.end(), tri.begin(), tri.end());
    std::vector<Point3> rounded;
    std::vector<int> merged_id;
    int merged = 0;
    // Scale 1: the simplifier's points are scaled already.
    if (!round_points(points, order, 1, offset, rounded, merged_id, merged)) {
        error = range_error(scale, options);
        return false;
    }
    std::vector<std::array<int, 3>> triangles;
    std::vector<int> ramps, loop;
    for (size_t i = 0; i < t.triangles.size(); i++) {
        std::array<int, 3> tri{merged_id[t.triangles[i][0]], merged_id[t.triangles[i][1]],
                               merged_id[t.triangles[i][2]]};
        loop.assign(tri.begin(), tri.end());
        if (outline_normal(rounded, loop) == std::array<long long, 3>{0, 0, 0}) {
            result.report.degenerate_faces++;
            continue;
        }
        triangles.push_back(tri);
        ramps.push_back(t.ramps[i]);
    }
    // The vertices the polygons use, in order of first use.
    std::vector<MergedPolygon> polygons = merge_coplanar(rounded, triangles, ramps, MAX_POLY_VERTS);
    std::vector<int> renumber(rounded.size(), -1);
    Model& model = result.model;
    for (MergedPolygon& p : polygons) {
        if (!rotate_to_widest_corner(rounded, p.index))
            continue;
        for (int& v : p.index) {
            if (renumber[v] < 0) {
                renumber[v] = static_cast<int>(model.vertices.size());
                model.vertices.push_back(rounded[v]);
            }
            v = renumber[v];
        }
        model.polygons.push_back({std::move(p.index), p.ramp});
    }
    return true;
}

// Over the limits: simplified, narrowing the budget until the whole-unit
// polygons fit.
// The mesh and its points are used up: freed once they are triangles.
// The simplification that fits the limits, of the triangles at
// model = point + offset, into result.
bool simplify_to_fit(const TriangleMesh& triangles, double scale, const Vec3& offset, const ImportOptions& options,
                     ImportedModel& result, std::string& error)
{
    // Each point the triangles use taken once, not once a corner (the
    // spans are the same whatever the order).
    std::vector<char> used(triangles.points.size(), 0);
    for (const auto& tri : triangles.triangles)
        for (uint32_t v : tri)
            used[v] = 1;
    Bounds b = bounds_of(triangles.points, used);
    double size = std::max({b.span(0), b.span(1), b.span(2), 1.0});
    size_t max_points = vertex_limit(options), max_triangles = polygon_limit(options);
    ImportReport base = result.report;
    std::function<void(const char*)> phase;
    if (options.progress)
        phase = [&options](const char* what) { options.progress->phase(what); };
    // Flat neighbours merged, the polygons may come out well under the
    // limit: the triangle budget then grows, a few times, toward the limit,
    // halving the step back when it overshoots. fitted_budget is the
    // budget of the fit in result, over_budget the least that overshot.
    int growths = 0;
    bool fitted = false;
    size_t fitted_budget = 0, over_budget = 0;
    auto grow_or_stop = [&]() {
        if (growths >= MAX_BUDGET_GROWTHS || over_budget <= fitted_budget + 1)
            return false;
        max_triangles = (fitted_budget + over_budget) / 2;
        growths++;
        return true;
    };
    // The weld and the lossless collapses are the same for every budget.
    SimplifyStart start;
    start_simplifying(triangles, LOSSLESS_UNITS / size, start, phase);
    for (;;) {
        Simplified simplified;
        if (!simplify_mesh(start, max_points, max_triangles, simplified, phase)) {
            over_budget = max_triangles;
            if (fitted && grow_or_stop())
                continue;
            if (fitted)
                return true;  // a larger budget failed; the last fit stands
            error = "the model cannot be simplified to within " + counted(vertex_limit(options), "vertex", "vertices") +
                    " and " + counted(polygon_limit(options), "polygon", "polygons");
            return false;
        }
        ImportedModel attempt;
        attempt.report = base;
        if (!polygons_from(simplified, start.points, offset, scale, options, attempt, error))
            return false;
        attempt.report.simplified = true;
        attempt.report.coarse_simplifier = simplified.coarse;
        attempt.report.source_vertices = start.points.size();
        attempt.report.source_triangles = triangles.triangles.size();
        attempt.report.simplify_error = simplified.error;
        // Rounding only merges points and drops triangles, so the budget
        // holds; the check stays for safety.
        if (within_limits(attempt.model, options)) {
            size_t polygons = attempt.model.polygons.size(), limit = polygon_limit(options);
            bool budget_reached = static_cast<double>(simplified.triangles.size()) * BUDGET_ROOM >= max_triangles;
            result = std::move(attempt);
            fitted = true;
            fitted_budget = max_triangles;
            // Grown only while the simplifier used the whole triangle budget
            // and merging left room under the polygon limit.
            if (growths >= MAX_BUDGET_GROWTHS || !budget_reached || polygons * BUDGET_ROOM >= limit)
                return true;
            size_t aim = std::max(max_triangles + 1, max_triangles * limit / std::max<size_t>(polygons, 1));
            max_triangles = over_budget > 0 ? std::min(aim, (max_triangles + over_budget) / 2) : aim;
            if (max_triangles <= fitted_budget)
                return true;
            growths++;
            continue;
        }
        if (fitted) {
            over_budget = max_triangles;
            if (grow_or_stop())
                continue;
            return true;
        }
        if (max_triangles <= 1) {
            error = over_limits(attempt.model, options);
            return false;
        }
        max_triangles = max_triangles * 9 / 10;
    }
}

void stand_on_ground(Model& model, ImportReport& report);

// The model simplified to fit the limits. The mesh and its points are let
// go once they are triangles, so that the import holds one copy of the
// model while it simplifies; the first view's outline is then measured on
// those triangles.
bool convert_simplified(SourceMesh& mesh, std::vector<Vec3>& points, double scale, const Vec3& offset,
                        const ImportOptions& options, ImportedModel& result, std::string& error)
{
    int duplicates = 0;
    TriangleMesh triangles = triangles_of(mesh, std::move(points), scale, options, duplicates);
    mesh = SourceMesh();
    points = std::vector<Vec3>();
    result.report.duplicate_faces = duplicates;
    if (!simplify_to_fit(triangles, scale, offset, options, result, error))
        return false;
    if (!options.keep_origin && !result.report.from_above)
        stand_on_ground(result.model, result.report);
    result.report.outline_overlap = first_view_overlap(triangles, result.report.offset, result.model);
    return true;
}

// The simplifier may cut away the lowest points; the model is stood on
// the ground again.
void stand_on_ground(Model& model, ImportReport& report)
{
    int lowest = COORD_MAX, highest = COORD_MIN;
    for (const auto& v : model.vertices) {
        lowest = std::min(lowest, v[2]);
        highest = std::max(highest, v[2]);
    }
    int lift = GROUND_Z - lowest;
    if (model.vertices.empty() || lift == 0 || highest + lift > COORD_MAX)
        return;
    for (auto& v : model.vertices)
        v[2] += lift;
    report.offset[2] += lift;
}

}  // namespace

std::array<double, 3> turn_to_viewer_axes(const std::array<double, 3>& p, bool z_up)
{
    double x = p[0], y = p[1], z = p[2];
    // y up: a turn that takes up to +z and the file's front (+z) toward the
    // start camera (+y), so the model faces the viewer as it faced its
    // author. z up: the file's front is -y (the front view of most
    // modelling and CAD tools looks along +y), turned toward the camera.
    return z_up ? std::array<double, 3>{-x, -y, z} : std::array<double, 3>{-x, z, y};
}

bool convert_mesh(SourceMesh mesh, const ImportOptions& options, ImportedModel& out, std::string& error)
{
    if (!check_faces(mesh, error) || !check_points(mesh, error))
        return false;
    bool z_up = options.z_up.value_or(mesh.z_up);
    bool open_surface = !is_closed(mesh);
    std::vector<Vec3> points = turned_points(mesh, z_up);
    bool back_faces = open_surface && !options.one_sided && !options.keep_origin;
    FirstView view;
    if (!options.keep_origin)
        view = choose_first_view(mesh, points, options.flip_winding, back_faces, options.turn);
    else
        view.turn_degrees = options.turn.value_or(0);
    turn_all_about_vertical(points, view.turn_degrees);
    std::vector<char> used = used_points(mesh, points.size());
    double scale;
    if (!find_scale(bounds_of(points, used), options, view.from_above, scale, error))
        return false;
    Vec3 offset = placing_offset(points, used, scale, options, view.from_above);

    ImportedModel result;
    result.report = mesh.report;
    result.report.scale = scale;
    result.report.offset = offset;
    result.report.z_up = z_up;
    result.report.turn_degrees = view.turn_degrees;
    result.report.from_above = view.from_above;
    if (!convert_exactly(mesh, points, used, scale, offset, options, result, error))
        return false;
    if (!within_limits(result.model, options)) {
        if (!options.simplify) {
            error = over_limits(result.model, options);
            return false;
        }
        ImportedModel simplified;
        simplified.report = result.report;
        simplified.report.degenerate_faces = 0;
        simplified.report.faces_split = 0;
        simplified.report.vertices_merged = 0;
        if (!convert_simplified(mesh, points, scale, offset, options, simplified, error))
            return false;
        result = std::move(simplified);
    }
    if (result.model.polygons.empty()) {
        error = "every face of the model is degenerate";
        return false;
    }
    result.report.seen_from_behind = polygons_seen_from_behind(result.model);
    result.report.open_surface = open_surface;
    if (back_faces)
        result.report.back_faces = add_back_faces(result.model, polygon_limit(options));
    if (!model_fits(result.model, error))
        return false;
    out = std::move(result);
    return true;
}

std::vector<std::string> describe_report(const ImportReport& report)
{
    std::vector<std::string> lines;
    auto count = [&](int n, const char* one, const char* many) {
        if (n > 0)
            lines.push_back("warning: " + counted(static_cast<size_t>(n), one, many));
    };
    count(report.degenerate_faces, "degenerate face dropped", "degenerate faces dropped");
    count(report.duplicate_faces, "face dropped that repeats another exactly",
          "faces dropped that repeat others exactly");
    count(report.lines_skipped, "line skipped (only faces are drawn)", "lines skipped (only faces are drawn)");
    count(report.points_skipped, "point skipped (only faces are drawn)", "points skipped (only faces are drawn)");
    count(report.vertices_merged, "vertex merged with another at the same whole-unit point",
          "vertices merged with others at the same whole-unit points");
    for (const std::string& w : report.loader_warnings)
        lines.push_back("warning: " + w);
    return lines;
}

std::string describe_simplification(const ImportReport& report, const Model& model)
{
    char error[32];
    std::snprintf(error, sizeof error, "%.2f", report.simplify_error * PERCENT);
    char outline[32];
    std::snprintf(outline, sizeof outline, "%.1f", (1 - report.outline_overlap) * PERCENT);
    return "simplified " + counted(report.source_vertices, "vertex", "vertices") + " and " +
           counted(report.source_triangles, "triangle", "triangles") + " to " +
           counted(model.vertices.size(), "vertex", "vertices") + " and " +
           counted(model.polygons.size(), "polygon", "polygons") + "; the surface moved by up to " + error +
           " % of the model's size" + (report.coarse_simplifier ? " (the coarse simplifier was needed)" : "") +
           "; its outline in the first view changed by " + outline + " %";
}

std::vector<std::string> describe_import(const ImportedModel& imported, bool keep_origin, size_t& warnings)
{
    std::vector<std::string> lines = describe_report(imported.report);
    warnings = lines.size();
    if (imported.report.simplified)
        lines.push_back(describe_simplification(imported.report, imported.model));
    lines.push_back(describe_first_view(imported.report, imported.model, keep_origin));
    return lines;
}
