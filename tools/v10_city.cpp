// v10 city: a street grid around a central avenue, blocks cut into lots,
// buildings on the lots, taller and more detailed towards the centre.
//
// Model space: z is up, the eye stays at z = 0 and the ground lies at
// GROUND_Z below it. The start camera stands at (0, 1024) on the central
// avenue (x = 0) at the city's southern edge and looks north, along -y.
//
// The depth sort draws polygons far to near by the midpoint of their nearest
// and farthest points, with no depth buffer. So the ground is cut into
// pieces no bigger than a block, no ground lies under a building (a lot is
// either built or open), and the ground comes first in the file so that it
// loses ties. Vertices that lie on another polygon's edge are threaded into
// that edge, so shared edges meet exactly and leave no cracks.
#include "tools/v10_city.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "scene/tables.h"
#include "tools/ear_clip.h"
#include "tools/v10_cli.h"
#include "tools/v10_commands.h"

namespace {

// Colour ramps (see the palette): the ground is seen edge-on to the light
// and always shows the darkest shade of its ramp.
constexpr int STREET_RAMP = 1;     // light grey, darkest shade a mid grey
constexpr int CROSSING_RAMP = 11;  // grey, darkest shade near black
constexpr int PLAZA_RAMP = 10;     // peach, darkest shade a warm tan
constexpr int PARK_RAMP = 3;       // green
// Walls: the common ramps first, the rarer accents after.
constexpr int WALL_RAMPS[] = {15, 10, 11, 8, 6, 5, 1, 13, 2, 14};
constexpr int COMMON_WALL_RAMPS = 7;
constexpr int ROOF_RAMPS[] = {2, 8, 5, 9};
constexpr int TOWER_RAMPS[] = {12, 5, 15, 6};

// Layout, in model units.
constexpr int AVENUE_WIDTH = 160;       // the central avenue, centred on x = 0
constexpr int STREET_MIN = 90, STREET_MAX = 110;
constexpr int BLOCK_MIN = 300, BLOCK_MAX = 420;
constexpr int SPLIT_MIN_SIZE = 320;     // blocks this wide can be cut in two
constexpr int SPLIT_LOW = 40, SPLIT_HIGH = 60;  // where, in percent of the block
constexpr int CAMERA_MARGIN = 40;       // the southern edge lies this far behind the camera
constexpr int SOUTH_RING = 800;         // open land between the camera and the first street
constexpr int SIDE_RING = 300;          // open land round the other sides

// Heights above the ground.
constexpr int MIN_HEIGHT = 140;         // every roof above the eye
constexpr int OUTER_HEIGHT = 150;
constexpr int CENTRE_HEIGHT = 850;
constexpr int LANDMARK_MIN = 1000, LANDMARK_MAX = 1350;
constexpr int LANDMARKS = 3;
constexpr int FALLOFF_RADIUS = 1000;    // the height falls off with the square of 1 / (1 + (d / this)^2)
constexpr int TIER_INSET = 30;          // each setback steps in this much
constexpr int TWO_TIER_HEIGHT = 420, THREE_TIER_HEIGHT = 900;
constexpr int PERCENT = 100;

enum class Roof { flat, pyramid, gable };

struct Rect {
    int x0, y0, x1, y1;  // x0 < x1, y0 < y1
    int width() const { return x1 - x0; }
    int depth() const { return y1 - y0; }
};

struct Building {
    int height = MIN_HEIGHT;
    int tiers = 1;
    Roof roof = Roof::flat;
    int rise = 0;  // roof height above the top tier
    int wall_ramp = WALL_RAMPS[0];
    int roof_ramp = ROOF_RAMPS[0];
};

struct Lot {
    Rect area;
    bool open = false;  // a plaza or park instead of a building
    int ground_ramp = PLAZA_RAMP;
    Building building;
};

struct Block {
    Rect area;
    int split_x = 0, split_y = 0;  // 0: not cut on that axis
    long long distance2 = 0;       // squared distance of its centre from the city's centre
    std::vector<Lot> lots;
};

struct Plan {
    std::vector<std::pair<int, int>> columns, rows;  // block spans along x and y
    int x_min, x_max, y_min, y_max;                  // outer edges of the perimeter streets; open land beyond
    std::vector<Block> blocks;
};

// splitmix64: the same numbers on every machine.
struct Random {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    bool percent(int p) { return range(0, PERCENT - 1) < p; }
};

// Spans of `count` blocks laid from `start` in the direction `step` (+1 or
// -1), each followed by a street; returns the far edge of the last street.
int lay_spans(Random& rng, int start, int step, int count, std::vector<std::pair<int, int>>& spans)
{
    int at = start;
    for (int i = 0; i < count; i++) {
        int size = rng.range(BLOCK_MIN, BLOCK_MAX);
        int a = at, b = at + step * size;
        spans.push_back({std::min(a, b), std::max(a, b)});
        at = b + step * rng.range(STREET_MIN, STREET_MAX);
    }
    return at;
}

int pick_wall_ramp(Random& rng, const std::vector<int>& avoid)
{
    for (;;) {
        int r = rng.percent(80) ? WALL_RAMPS[rng.range(0, COMMON_WALL_RAMPS - 1)]
                                : WALL_RAMPS[rng.range(0, static_cast<int>(std::size(WALL_RAMPS)) - 1)];
        if (std::find(avoid.begin(), avoid.end(), r) == avoid.end())
            return r;
    }
}

Building make_building(Random& rng, double centrality, const std::vector<int>& neighbour_ramps)
{
    Building b;
    int typical = OUTER_HEIGHT + static_cast<int>((CENTRE_HEIGHT - OUTER_HEIGHT) * centrality);
    b.height = std::max(MIN_HEIGHT, typical * rng.range(55, 130) / PERCENT);
    b.tiers = b.height >= THREE_TIER_HEIGHT ? 3 : b.height >= TWO_TIER_HEIGHT && rng.percent(60) ? 2 : 1;
    b.wall_ramp = pick_wall_ramp(rng, neighbour_ramps);
    b.roof_ramp = ROOF_RAMPS[rng.range(0, static_cast<int>(std::size(ROOF_RAMPS)) - 1)];
    if (b.roof_ramp == b.wall_ramp)
        b.roof_ramp = ROOF_RAMPS[1];
    int kind = rng.range(0, PERCENT - 1);
    if (b.height < 320 && kind < 35) {
        b.roof = Roof::gable;
        b.rise = rng.range(60, 110);
    } else if (kind < 25) {
        b.roof = Roof::pyramid;
        b.rise = rng.range(80, 160);
    }
    return b;
}

Plan make_plan(uint32_t seed, int blocks)
{
    Random rng{0x5EED0000ull ^ (static_cast<uint64_t>(seed) << 1)};
    Plan plan;
    int half = blocks / 2;
    plan.x_max = lay_spans(rng, AVENUE_WIDTH / 2, +1, blocks - half, plan.columns);
    plan.x_min = lay_spans(rng, -AVENUE_WIDTH / 2, -1, half, plan.columns);
    std::sort(plan.columns.begin(), plan.columns.end());
    plan.y_max = START_CAMERA_Y + CAMERA_MARGIN - SOUTH_RING;
    int first_row = plan.y_max - rng.range(STREET_MIN, STREET_MAX);
    plan.y_min = lay_spans(rng, first_row, -1, blocks, plan.rows);
    std::sort(plan.rows.begin(), plan.rows.end());
    if (half == 0)  // a single column: the avenue is its western street
        plan.x_min = -AVENUE_WIDTH / 2;

    int cx = (plan.x_min + plan.x_max) / 2, cy = (plan.y_min + plan.y_max) / 2;
    for (const auto& col : plan.columns)
        for (const auto& row : plan.rows) {
            Block b;
            b.area = {col.first, row.first, col.second, row.second};
            long long dx = (col.first + col.second) / 2 - cx, dy = (row.first + row.second) / 2 - cy;
            b.distance2 = dx * dx + dy * dy;
            plan.blocks.push_back(b);
        }
    // The blocks nearest the centre each carry a landmark tower.
    std::vector<size_t> by_distance(plan.blocks.size());
    for (size_t i = 0; i < by_distance.size(); i++)
        by_distance[i] = i;
    std::stable_sort(by_distance.begin(), by_distance.end(),
                     [&](size_t a, size_t b) { return plan.blocks[a].distance2 < plan.blocks[b].distance2; });

    const double radius2 = static_cast<double>(FALLOFF_RADIUS) * FALLOFF_RADIUS;
    for (size_t rank = 0; rank < by_distance.size(); rank++) {
        Block& b = plan.blocks[by_distance[rank]];
        double centrality = radius2 / (radius2 + static_cast<double>(b.distance2));
        centrality *= centrality;
        bool landmark = rank < static_cast<size_t>(LANDMARKS);
        bool park = !landmark && rank > 2 * static_cast<size_t>(LANDMARKS) && rng.percent(7);
        const Rect& a = b.area;
        if (a.width() >= SPLIT_MIN_SIZE && rng.percent(85))
            b.split_x = a.x0 + a.width() * rng.range(SPLIT_LOW, SPLIT_HIGH) / PERCENT;
        if (a.depth() >= SPLIT_MIN_SIZE && rng.percent(85))
            b.split_y = a.y0 + a.depth() * rng.range(SPLIT_LOW, SPLIT_HIGH) / PERCENT;
        std::vector<int> xs{a.x0}, ys{a.y0};
        if (b.split_x)
            xs.push_back(b.split_x);
        if (b.split_y)
            ys.push_back(b.split_y);
        xs.push_back(a.x1);
        ys.push_back(a.y1);
        std::vector<int> used_ramps;
        int open_cell = !landmark && !park && rng.percent(20) ? rng.range(0, 3) : -1;
        int cell = 0;
        for (size_t i = 0; i + 1 < xs.size(); i++)
            for (size_t j = 0; j + 1 < ys.size(); j++, cell++) {
                Lot lot;
                lot.area = {xs[i], ys[j], xs[i + 1], ys[j + 1]};
                lot.open = park || cell == open_cell;
                lot.ground_ramp = park ? PARK_RAMP : PLAZA_RAMP;
                lot.building = make_building(rng, centrality, used_ramps);
                used_ramps.push_back(lot.building.wall_ramp);
                if (landmark && cell == 0) {
                    Building& t = lot.building;
                    t.height = rng.range(LANDMARK_MIN, LANDMARK_MAX);
                    t.tiers = 3;
                    t.roof = Roof::pyramid;
                    t.rise = rng.range(200, 320);
                    t.wall_ramp = TOWER_RAMPS[rng.range(0, static_cast<int>(std::size(TOWER_RAMPS)) - 1)];
                    t.roof_ramp = t.wall_ramp == 15 ? 12 : 15;
                }
                b.lots.push_back(lot);
            }
    }
    return plan;
}

// Collects polygons, one vertex per point.
class MeshBuilder {
public:
    int vertex(int x, int y, int z)
    {
        auto [it, fresh] = ids_.try_emplace(Point3{x, y, z}, static_cast<int>(model_.vertices.size()));
        if (fresh)
            model_.vertices.push_back({x, y, z});
        return it->second;
    }
    void polygon(std::vector<int> outline, int ramp) { model_.polygons.push_back({std::move(outline), ramp}); }
    Model& model() { return model_; }

private:
    std::map<Point3, int> ids_;
    Model model_;
};

// A horizontal rectangle facing up: counter-clockwise seen from above.
void ground(MeshBuilder& m, const Rect& r, int z, int ramp)
{
    m.polygon({m.vertex(r.x0, r.y0, z), m.vertex(r.x1, r.y0, z), m.vertex(r.x1, r.y1, z), m.vertex(r.x0, r.y1, z)}, ramp);
}

// The corners of a footprint, counter-clockwise seen from above; the wall
// on the edge from corner i to corner i + 1 faces outward.
std::array<std::array<int, 2>, 4> corners(const Rect& r)
{
    return {{{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}};
}

void box_walls(MeshBuilder& m, const Rect& r, int z0, int z1, int ramp)
{
    auto c = corners(r);
    for (int i = 0; i < 4; i++) {
        const auto& a = c[i];
        const auto& b = c[(i + 1) % 4];
        m.polygon({m.vertex(a[0], a[1], z0), m.vertex(b[0], b[1], z0), m.vertex(b[0], b[1], z1), m.vertex(a[0], a[1], z1)},
                  ramp);
    }
}

void pyramid(MeshBuilder& m, const Rect& r, int z, int rise, int ramp)
{
    auto c = corners(r);
    int apex = m.vertex((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, z + rise);
    for (int i = 0; i < 4; i++) {
        const auto& a = c[i];
        const auto& b = c[(i + 1) % 4];
        m.polygon({m.vertex(a[0], a[1], z), m.vertex(b[0], b[1], z), apex}, ramp);
    }
}

// Walls with a ridge roof along the footprint's longer side: the two end
// walls rise to the ridge as five-sided gables.
void gable(MeshBuilder& m, const Rect& r, int z0, int z1, int rise, int wall_ramp, int roof_ramp)
{
    auto c = corners(r);
    bool along_x = r.width() >= r.depth();
    int top = z1 + rise;
    for (int i = 0; i < 4; i++) {
        const auto& a = c[i];
        const auto& b = c[(i + 1) % 4];
        bool end_wall = along_x ? a[0] == b[0] : a[1] == b[1];
        std::vector<int> wall{m.vertex(a[0], a[1], z0), m.vertex(b[0], b[1], z0), m.vertex(b[0], b[1], z1)};
        if (end_wall)
            wall.push_back(m.vertex((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, top));
        wall.push_back(m.vertex(a[0], a[1], z1));
        m.polygon(wall, wall_ramp);
        if (!end_wall) {
            // The slope above this eave runs up to the ridge, halfway across.
            auto ridge = [&](const std::array<int, 2>& p) {
                return along_x ? m.vertex(p[0], (r.y0 + r.y1) / 2, top) : m.vertex((r.x0 + r.x1) / 2, p[1], top);
            };
            m.polygon({m.vertex(a[0], a[1], z1), m.vertex(b[0], b[1], z1), ridge(b), ridge(a)}, roof_ramp);
        }
    }
}

Rect inset(const Rect& r, int d)
{
    int dx = std::min(d, (r.width() - 1) / 2 - 1), dy = std::min(d, (r.depth() - 1) / 2 - 1);
    dx = std::max(dx, 0);
    dy = std::max(dy, 0);
    return {r.x0 + dx, r.y0 + dy, r.x1 - dx, r.y1 - dy};
}

void add_building(MeshBuilder& m, const Rect& lot, const Building& b)
{
    Rect foot = lot;
    int z = GROUND_Z;
    for (int t = 0; t < b.tiers; t++) {
        // Lower tiers take the larger share of the height.
        int top = t + 1 == b.tiers ? GROUND_Z + b.height : z + (GROUND_Z + b.height - z) * 6 / 10;
        bool last = t + 1 == b.tiers;
        if (last && b.roof == Roof::gable) {
            gable(m, foot, z, top, b.rise, b.wall_ramp, b.roof_ramp);
        } else {
            box_walls(m, foot, z, top, b.wall_ramp);
            if (last && b.roof == Roof::pyramid)
                pyramid(m, foot, top, b.rise, b.roof_ramp);
            else
                ground(m, foot, top, b.roof_ramp);
        }
        z = top;
        foot = inset(foot, TIER_INSET);
    }
}

// Threads into each polygon edge the vertices that lie strictly inside it,
// so neighbouring polygons meet at the same points.
void thread_edge_vertices(Model& model)
{
    const auto& v = model.vertices;
    for (ModelPolygon& p : model.polygons) {
        std::vector<int> out;
        size_t n = p.index.size();
        for (size_t i = 0; i < n; i++) {
            const Point3& a = v[p.index[i]];
            const Point3& b = v[p.index[(i + 1) % n]];
            long long d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            long long length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            std::vector<std::pair<long long, int>> inside;
            for (size_t k = 0; k < v.size(); k++) {
                long long e[3] = {v[k][0] - a[0], v[k][1] - a[1], v[k][2] - a[2]};
                long long along = d[0] * e[0] + d[1] * e[1] + d[2] * e[2];
                if (along <= 0 || along >= length2)
                    continue;
                if (d[1] * e[2] - d[2] * e[1] || d[2] * e[0] - d[0] * e[2] || d[0] * e[1] - d[1] * e[0])
                    continue;
                inside.push_back({along, static_cast<int>(k)});
            }
            std::sort(inside.begin(), inside.end());
            out.push_back(p.index[i]);
            for (const auto& [along, k] : inside)
                out.push_back(k);
        }
        if (out.size() <= static_cast<size_t>(MAX_POLY_VERTS))
            p.index = out;
    }
}

// Kinds of span across the city, along x or along y.
enum class Span { ring, street, avenue, block };

std::vector<std::pair<Span, std::pair<int, int>>> spans_across(const std::vector<std::pair<int, int>>& blocks, int lo,
                                                               int hi, int ring_lo, int ring_hi)
{
    std::vector<std::pair<Span, std::pair<int, int>>> s{{Span::ring, {lo - ring_lo, lo}}};
    int at = lo;
    for (const auto& b : blocks) {
        s.push_back({at < 0 && b.first > 0 ? Span::avenue : Span::street, {at, b.first}});
        s.push_back({Span::block, b});
        at = b.second;
    }
    s.push_back({at < 0 && hi > 0 ? Span::avenue : Span::street, {at, hi}});
    s.push_back({Span::ring, {hi, hi + ring_hi}});
    return s;
}

// The plan's polygons; threading edges and choosing corners change no count,
// so fitting the limits can do without them.
Model build_mesh(const Plan& plan, bool finished = true)
{
    MeshBuilder m;
    auto xs = spans_across(plan.columns, plan.x_min, plan.x_max, SIDE_RING, SIDE_RING);
    auto ys = spans_across(plan.rows, plan.y_min, plan.y_max, SIDE_RING, SOUTH_RING);
    // The ground first: ring, streets, then the open lots.
    for (const auto& [kx, sx] : xs)
        for (const auto& [ky, sy] : ys) {
            if (kx == Span::block && ky == Span::block)
                continue;
            bool south = ky == Span::ring && sy.first >= plan.y_max;
            int ramp = (kx == Span::avenue && (ky != Span::ring || south)) ? STREET_RAMP
                       : kx == Span::ring || ky == Span::ring              ? PARK_RAMP
                       : kx == Span::block || ky == Span::block            ? STREET_RAMP
                                                                           : CROSSING_RAMP;
            ground(m, {sx.first, sy.first, sx.second, sy.second}, GROUND_Z, ramp);
        }
    for (const Block& b : plan.blocks)
        for (const Lot& lot : b.lots)
            if (lot.open)
                ground(m, lot.area, GROUND_Z, lot.ground_ramp);
    for (const Block& b : plan.blocks)
        for (const Lot& lot : b.lots)
            if (!lot.open)
                add_building(m, lot.area, lot.building);
    Model model = std::move(m.model());
    if (!finished)
        return model;
    thread_edge_vertices(model);
    for (ModelPolygon& p : model.polygons)
        rotate_to_widest_corner(model.vertices, p.index);
    return model;
}

bool within(const Model& model, const CityOptions& o)
{
    return static_cast<int>(model.vertices.size()) <= o.max_vertices &&
           static_cast<int>(model.polygons.size()) <= o.max_polygons;
}

// Merges the lots of a block across one of its cuts; the taller building of
// each merged pair stays.
bool merge_lots(Block& b, bool across_y)
{
    int& cut = across_y ? b.split_y : b.split_x;
    if (!cut)
        return false;
    std::vector<Lot> merged;
    for (const Lot& lot : b.lots) {
        bool low_side = across_y ? lot.area.y1 == cut : lot.area.x1 == cut;
        if (!low_side)
            continue;
        for (const Lot& other : b.lots) {
            bool partner = across_y ? other.area.y0 == cut && other.area.x0 == lot.area.x0
                                    : other.area.x0 == cut && other.area.y0 == lot.area.y0;
            if (!partner)
                continue;
            Lot m = lot.building.height >= other.building.height ? lot : other;
            m.open = lot.open && other.open;
            m.area = {lot.area.x0, lot.area.y0, other.area.x1, other.area.y1};
            merged.push_back(m);
        }
    }
    b.lots = merged;
    cut = 0;
    return true;
}

// One simplification of the block, the least visible first: roofs, then
// setbacks, then cuts between lots. False when nothing is left to simplify.
bool simplify(Block& b)
{
    for (Lot& lot : b.lots)
        if (!lot.open && lot.building.roof != Roof::flat) {
            lot.building.roof = Roof::flat;
            return true;
        }
    for (Lot& lot : b.lots)
        if (!lot.open && lot.building.tiers > 1) {
            lot.building.tiers--;
            return true;
        }
    return merge_lots(b, true) || merge_lots(b, false);
}

bool fit_plan(Plan& plan, const CityOptions& o, Model& out)
{
    auto fits = [&] {
        if (!within(build_mesh(plan, false), o))
            return false;
        out = build_mesh(plan);
        return true;
    };
    if (fits())
        return true;
    // Simplify from the outside in, so the detail stays at the centre.
    std::vector<size_t> order(plan.blocks.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return plan.blocks[a].distance2 > plan.blocks[b].distance2; });
    for (size_t i : order)
        while (simplify(plan.blocks[i]))
            if (fits())
                return true;
    // Last, buildings give way to plazas, again from the outside in.
    for (size_t i : order)
        for (Lot& lot : plan.blocks[i].lots)
            if (!lot.open) {
                lot.open = true;
                if (fits())
                    return true;
            }
    return false;
}

}  // namespace

bool generate_city(const CityOptions& options, Model& city, std::string& error)
{
    int blocks = options.blocks > 0 ? options.blocks : DEFAULT_CITY_BLOCKS;
    for (;;) {
        Plan plan = make_plan(options.seed, blocks);
        if (fit_plan(plan, options, city))
            return true;
        if (options.blocks > 0 || blocks == 1) {
            Model bare = build_mesh(plan, false);
            error = "the streets of " + std::to_string(blocks) + " x " + std::to_string(blocks) + " blocks alone need " +
                    std::to_string(bare.vertices.size()) + " vertices and " + std::to_string(bare.polygons.size()) +
                    " polygons, over the limits of " + std::to_string(options.max_vertices) + " and " +
                    std::to_string(options.max_polygons) +
                    (blocks > 1 ? "; ask for fewer blocks"
                                : "; allow at least " + std::to_string(bare.vertices.size()) + " vertices and " +
                                      std::to_string(bare.polygons.size()) + " polygons");
            return false;
        }
        blocks--;
    }
}

namespace {

constexpr const char* CITY = "city";
constexpr const char* USAGE =
    "Usage: v10 city [--seed N] [--blocks N] [--max-polygons N] [--max-vertices N] -o OUT.v10\n"
    "\n"
    "Builds a city of streets and buildings for the viewer. The same options\n"
    "always give the same file.\n"
    "  --seed N          which city (default 1)\n"
    "  --blocks N        blocks along each side, 1..12 (default 7, fewer if the limits need it)\n"
    "  --max-polygons N  at most N polygons, 1..1000 (default 1000)\n"
    "  --max-vertices N  at most N vertices, 1..1000 (default 1000)\n"
    "  -o OUT.v10        where the city goes; - for standard output\n";

std::string bounds_text(const Model& m)
{
    std::array<int, 3> lo{COORD_MAX, COORD_MAX, COORD_MAX}, hi{COORD_MIN, COORD_MIN, COORD_MIN};
    for (const auto& v : m.vertices)
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    char text[160];
    std::snprintf(text, sizeof text, "x %d..%d, y %d..%d, z %d..%d", lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    return text;
}

}  // namespace

int v10_city(int argc, char** argv)
{
    CityOptions options;
    std::string out;
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        long long v = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return EXIT_OK;
        } else if (a == "-o") {
            if (!has_value)
                return usage_error(CITY, "-o needs a file name", USAGE);
            out = argv[++i];
        } else if (a == "--seed") {
            if (!has_value || !parse_int_argument(argv[i + 1], 0, UINT32_MAX, v))
                return usage_error(CITY, "--seed takes a whole number from 0 to 4294967295", USAGE);
            options.seed = static_cast<uint32_t>(v);
            i++;
        } else if (a == "--blocks") {
            if (!has_value || !parse_int_argument(argv[i + 1], 1, MAX_CITY_BLOCKS, v))
                return usage_error(CITY, "--blocks takes a whole number from 1 to 12", USAGE);
            options.blocks = static_cast<int>(v);
            i++;
        } else if (a == "--max-polygons" || a == "--max-vertices") {
            bool polygons = a == "--max-polygons";
            if (!has_value || !parse_int_argument(argv[i + 1], 1, polygons ? MAX_POLYGONS : MAX_VERTICES, v))
                return usage_error(CITY, a + " takes a whole number from 1 to 1000", USAGE);
            (polygons ? options.max_polygons : options.max_vertices) = static_cast<int>(v);
            i++;
        } else {
            return usage_error(CITY, (a[0] == '-' ? "unknown option " : "unexpected argument ") + a, USAGE);
        }
    }
    if (out.empty())
        return usage_error(CITY, "no output named (-o OUT.v10)", USAGE);
    Model city;
    std::string error;
    if (!generate_city(options, city, error))
        return refuse(CITY, error + "; nothing written");
    if (int status = output_exit_status(CITY, write_v10_output(out, city, error), error))
        return status;
    std::fprintf(stderr, "v10 %s: wrote %s: seed %u, %s, %s, %s\n", CITY, output_name(out).c_str(), options.seed,
                 counted(city.vertices.size(), "vertex", "vertices").c_str(),
                 counted(city.polygons.size(), "polygon", "polygons").c_str(), bounds_text(city).c_str());
    return EXIT_OK;
}
