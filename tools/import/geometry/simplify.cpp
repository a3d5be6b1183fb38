// Simplification with meshoptimizer, and the ramps of the new triangles.
#include "tools/import/geometry/simplify.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include <meshoptimizer.h>

namespace {

constexpr uint32_t UNUSED = ~0u;
constexpr size_t CORNERS = 3;
constexpr size_t POSITION_STRIDE = 3 * sizeof(float);
// Past this error (relative to the mesh's size) the simplifiers stop on
// their own; the budget is what stops them here.
constexpr float ANY_ERROR = 1.0f;
// How often the budget is narrowed when a result still has too many points.
constexpr int BUDGET_TRIES = 12;
// A narrowed budget aims this far below what the last result missed by.
constexpr double BUDGET_MARGIN = 0.97;
// Points of the nearest-triangle grid per cell, on average.
constexpr double POINTS_PER_CELL = 2;
constexpr int MAX_GRID_SIDE = 256;

using Vec3 = std::array<double, 3>;

// Equal points become one, numbered in order of first use, so the result
// depends on the triangles alone and not on how the file listed its points.
// The triangles over the welded points go into w.lossless, where the
// lossless collapses are then made in place.
void weld(const TriangleMesh& in, SimplifyStart& w)
{
    if (in.triangles.empty())
        return;  // nothing to weld (meshoptimizer takes no empty index list)
    std::vector<float> source(in.points.size() * 3);
    for (size_t i = 0; i < in.points.size(); i++)
        for (size_t a = 0; a < 3; a++)
            source[3 * i + a] = static_cast<float>(in.points[i][a]);
    // The triangles' corners, three a triangle, as one list.
    static_assert(sizeof(in.triangles[0]) == CORNERS * sizeof(uint32_t));
    const uint32_t* corners = in.triangles[0].data();
    size_t corner_count = in.triangles.size() * CORNERS;
    std::vector<uint32_t> remap(in.points.size());
    size_t count = meshopt_generateVertexRemap(remap.data(), corners, corner_count, source.data(), in.points.size(),
                                               POSITION_STRIDE);
    w.points.resize(count);
    w.positions.resize(count * 3);
    for (size_t i = 0; i < in.points.size(); i++) {
        if (remap[i] == UNUSED)
            continue;
        w.points[remap[i]] = in.points[i];
        for (size_t a = 0; a < 3; a++)
            w.positions[3 * remap[i] + a] = source[3 * i + a];
    }
    w.lossless.resize(corner_count);
    for (size_t c = 0; c < corner_count; c++)
        w.lossless[c] = remap[corners[c]];
}

}  // namespace

// The input triangles' centres in a grid, for the ramp of the input
// triangle nearest to each new one.
class CentreGrid {
public:
    explicit CentreGrid(std::vector<Vec3> taken) : centres_(std::move(taken))
    {
        const std::vector<Vec3>& centres = centres_;
        lo_ = hi_ = centres.empty() ? Vec3{0, 0, 0} : centres[0];
        for (const Vec3& c : centres)
            for (size_t a = 0; a < 3; a++) {
                lo_[a] = std::min(lo_[a], c[a]);
                hi_[a] = std::max(hi_[a], c[a]);
            }
        double cells = std::max(1.0, static_cast<double>(centres.size()) / POINTS_PER_CELL);
        side_ = std::clamp(static_cast<int>(std::cbrt(cells)), 1, MAX_GRID_SIDE);
        double span = std::max({hi_[0] - lo_[0], hi_[1] - lo_[1], hi_[2] - lo_[2], 1e-9});
        cell_ = span / side_;
        start_.assign(static_cast<size_t>(side_) * side_ * side_ + 1, 0);
        std::vector<size_t> cell_of(centres.size());
        for (size_t i = 0; i < centres.size(); i++)
            start_[(cell_of[i] = cell_index(centres[i])) + 1]++;
        for (size_t c = 1; c < start_.size(); c++)
            start_[c] += start_[c - 1];
        members_.resize(centres.size());
        std::vector<size_t> fill(start_.begin(), start_.end() - 1);
        for (size_t i = 0; i < centres.size(); i++)
            members_[fill[cell_of[i]]++] = i;
    }

    // The index of the centre nearest to p.
    size_t nearest(const Vec3& p) const
    {
        std::array<int, 3> at = cell_of(p);
        size_t best = 0;
        double best_d = std::numeric_limits<double>::infinity();
        for (int ring = 0; ring <= side_; ring++) {
            // Every centre outside this ring lies at least ring cells away.
            double reach = (ring - 1) * cell_;
            if (ring > 0 && reach * reach > best_d)
                break;
            for (int x = at[0] - ring; x <= at[0] + ring; x++)
                for (int y = at[1] - ring; y <= at[1] + ring; y++)
                    for (int z = at[2] - ring; z <= at[2] + ring; z++) {
                        if (std::max({std::abs(x - at[0]), std::abs(y - at[1]), std::abs(z - at[2])}) != ring)
                            continue;
                        if (x < 0 || y < 0 || z < 0 || x >= side_ || y >= side_ || z >= side_)
                            continue;
                        size_t c = (static_cast<size_t>(x) * side_ + y) * side_ + z;
                        for (size_t k = start_[c]; k < start_[c + 1]; k++) {
                            const Vec3& q = centres_[members_[k]];
                            double d = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                       (q[2] - p[2]) * (q[2] - p[2]);
                            if (d < best_d || (d == best_d && members_[k] < best)) {
                                best_d = d;
                                best = members_[k];
                            }
                        }
                    }
        }
        return best;
    }

private:
    std::array<int, 3> cell_of(const Vec3& p) const
    {
        std::array<int, 3> at;
        for (size_t a = 0; a < 3; a++)
            at[a] = std::clamp(static_cast<int>((p[a] - lo_[a]) / cell_), 0, side_ - 1);
        return at;
    }
    size_t cell_index(const Vec3& p) const
    {
        std::array<int, 3> at = cell_of(p);
        return (static_cast<size_t>(at[0]) * side_ + at[1]) * side_ + at[2];
    }

    std::vector<Vec3> centres_;
    Vec3 lo_, hi_;
    int side_ = 1;
    double cell_ = 1;
    std::vector<size_t> start_, members_;
};

namespace {

size_t points_used(const std::vector<uint32_t>& indices, size_t point_count)
{
    std::vector<char> seen(point_count, 0);
    size_t used = 0;
    for (uint32_t i : indices)
        if (!seen[i]) {
            seen[i] = 1;
            used++;
        }
    return used;
}

Vec3 centre_of(const std::vector<Vec3>& points, const uint32_t* corner)
{
    Vec3 c{0, 0, 0};
    for (size_t k = 0; k < CORNERS; k++)
        for (size_t a = 0; a < 3; a++)
            c[a] += points[corner[k]][a] / CORNERS;
    return c;
}

// Each new triangle takes the ramp of the input triangle whose centre lies
// nearest to its own.
std::vector<int> ramps_of(const SimplifyStart& w, const std::vector<int>& source_ramps,
                          const std::vector<uint32_t>& result)
{
    size_t count = result.size() / CORNERS;
    if (!w.centres)
        return std::vector<int>(count, source_ramps.empty() ? 0 : source_ramps.front());
    std::vector<int> ramps(count);
    for (size_t t = 0; t < count; t++)
        ramps[t] = source_ramps[w.centres->nearest(centre_of(w.points, &result[CORNERS * t]))];
    return ramps;
}

// The input triangles' centres, made once for every budget; none when the
// triangles have one ramp. Made from the welded triangles in w.lossless,
// before the lossless collapses.
std::shared_ptr<const CentreGrid> centres_of(const SimplifyStart& w, const std::vector<int>& source_ramps)
{
    bool one_ramp = std::all_of(source_ramps.begin(), source_ramps.end(),
                                [&](int r) { return r == source_ramps.front(); });
    if (source_ramps.empty() || one_ramp)
        return nullptr;
    std::vector<Vec3> centres(source_ramps.size());
    for (size_t t = 0; t < centres.size(); t++)
        centres[t] = centre_of(w.points, &w.lossless[CORNERS * t]);
    return std::make_shared<const CentreGrid>(std::move(centres));
}

}  // namespace

void start_simplifying(const TriangleMesh& in, double lossless_error, SimplifyStart& out,
                       const std::function<void(const char*)>& phase)
{
    if (phase)
        phase("welding");
    out = SimplifyStart();
    weld(in, out);
    out.ramps = &in.ramps;
    out.centres = centres_of(out, in.ramps);
    if (phase)
        phase("simplifying");
    // In place: the simplifier reads its input triangles only before it
    // writes the first result, so no second copy of a million triangles.
    float reached = 0;
    out.lossless.resize(meshopt_simplify(out.lossless.data(), out.lossless.data(), out.lossless.size(),
                                         out.positions.data(), out.points.size(), POSITION_STRIDE, 0,
                                         static_cast<float>(lossless_error), 0, &reached));
    out.lossless_error = reached;

    std::vector<char> keep(out.points.size(), 0);
    for (uint32_t i : out.lossless)
        keep[i] = 1;
    for (size_t a = 0; a < 3 && !out.points.empty(); a++) {
        size_t lowest = 0, highest = 0;
        for (size_t i = 1; i < out.points.size(); i++) {
            if (out.positions[3 * i + a] < out.positions[3 * lowest + a])
                lowest = i;
            if (out.positions[3 * i + a] > out.positions[3 * highest + a])
                highest = i;
        }
        keep[lowest] = keep[highest] = 1;
    }
    std::vector<uint32_t> number(out.points.size(), UNUSED);
    for (size_t i = 0; i < keep.size(); i++)
        if (keep[i]) {
            number[i] = static_cast<uint32_t>(out.kept.size());
            out.kept.push_back(static_cast<uint32_t>(i));
            out.kept_positions.insert(out.kept_positions.end(), &out.positions[3 * i], &out.positions[3 * i + 3]);
        }
    out.kept_lossless.resize(out.lossless.size());
    for (size_t c = 0; c < out.lossless.size(); c++)
        out.kept_lossless[c] = number[out.lossless[c]];
}

bool simplify_mesh(const SimplifyStart& w, size_t max_points, size_t max_triangles, Simplified& out,
                   const std::function<void(const char*)>& phase)
{
    if (phase)
        phase("simplifying");
    const std::vector<uint32_t>& lossless = w.lossless;
    float lossless_reached = w.lossless_error;
    std::vector<uint32_t> result = lossless, coarse;  // coarse: sized when the coarser simplifier runs
    double error = lossless_reached;
    bool used_coarse = false;
    size_t budget = max_triangles;
    for (int attempt = 0; attempt < BUDGET_TRIES; attempt++) {
        size_t triangles = result.size() / CORNERS, used = points_used(result, w.points.size());
        if (triangles <= max_triangles && used <= max_points)
            break;
        if (used > max_points)
            budget = std::min(budget, static_cast<size_t>(triangles * BUDGET_MARGIN * max_points / used));
        if (budget == 0)
            return false;
        float reached = 0;
        result.resize(lossless.size());
        result.resize(meshopt_simplify(result.data(), w.kept_lossless.data(), lossless.size(),
                                       w.kept_positions.data(), w.kept.size(), POSITION_STRIDE, budget * CORNERS,
                                       ANY_ERROR, 0, &reached));
        for (uint32_t& i : result)
            i = w.kept[i];
        error = lossless_reached + reached;
        used_coarse = false;
        if (result.size() > budget * CORNERS) {
            // The topology held the first simplifier back: the coarser one
            // goes on from where it stopped.
            float coarse_reached = 0;
            coarse.resize(result.size());
            coarse.resize(meshopt_simplifySloppy(coarse.data(), result.data(), result.size(), w.positions.data(),
                                                 w.points.size(), POSITION_STRIDE, budget * CORNERS, ANY_ERROR,
                                                 &coarse_reached));
            result.swap(coarse);
            error += coarse_reached;
            used_coarse = true;
        }
        if (result.size() / CORNERS > budget)
            budget = static_cast<size_t>(budget * BUDGET_MARGIN);
    }
    size_t triangles = result.size() / CORNERS;
    if (triangles == 0 || triangles > max_triangles || points_used(result, w.points.size()) > max_points)
        return false;

    if (phase)
        phase("colouring");
    out.ramps = ramps_of(w, *w.ramps, result);
    out.triangles.resize(triangles);
    for (size_t t = 0; t < triangles; t++)
        out.triangles[t] = {result[CORNERS * t], result[CORNERS * t + 1], result[CORNERS * t + 2]};
    out.error = error;
    out.coarse = used_coarse;
    return true;
}
