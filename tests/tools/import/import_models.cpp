// The import's test models, their files in every format, and a plain
// rasteriser of their full triangles.
#include "tests/tools/import/import_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "pipeline/pipeline.h"
#include "scene/camera_state.h"
#include "scene/fixed.h"
#include "scene/v10.h"
#include "tools/model/model.h"

namespace import_test {

namespace {

constexpr double PI = 3.14159265358979323846;
// Coordinates are whole multiples of this: exact as float32 and as short
// decimals, so every format carries the very same numbers.
constexpr double QUANTUM = 1.0 / 1024;
// The scale of the projection in project(): a point 10 units aside at a depth of 100 lands 256 *
// 10 / 100 = 25.6 pixels from the centre.
constexpr double FOCAL = 256;
// Row 120 is what lies at the camera's own height, 20 rows below the middle of the 200-row screen.
constexpr double CENTER_X = 160, CENTER_Y = 120;
// View z is negative in front of the camera. A corner with z above -50 makes the plain renderers
// give up with an empty result, since they do not clip.
constexpr double NEAR_Z = -50;

using Vec3 = std::array<double, 3>;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// For a triangle's two edges from its first corner, the result points to the side from which the
// corners run counter-clockwise.
Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The vector must not be zero, or the division gives NaN; for a normal this means a triangle with
// some area.
Vec3 unit(const Vec3& a)
{
    double l = std::sqrt(dot(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}
// Rounds to the nearest multiple of 1/1024: 0.3 is 307.2 steps, so it becomes 307 / 1024 =
// 0.2998046875.
double quantised(double v) { return std::round(v / QUANTUM) * QUANTUM; }

// Appends even when a point already stands at this position. Builders that want shared corners go
// through point_at.
int add_point(TestMesh& m, const Vec3& p)
{
    m.points.push_back({quantised(p[0]), quantised(p[1]), quantised(p[2])});
    return static_cast<int>(m.points.size()) - 1;
}

// Adds the triangle turned so that its front faces away from `inside`.
void add_facing_out(TestMesh& m, int a, int b, int c, const Vec3& inside, int colour = -1)
{
    // The sign of the normal against the direction from `inside` to the centre decides the
    // winding. With `inside` at the origin, (1,0,0), (1,0,1), (1,1,0) has the normal (-1,0,0) and
    // a product of -1, so two corners swap and the normal becomes (1,0,0). `inside` must lie
    // behind the triangle's plane.
    Vec3 n = cross(sub(m.points[b], m.points[a]), sub(m.points[c], m.points[a]));
    Vec3 centre{(m.points[a][0] + m.points[b][0] + m.points[c][0]) / 3, (m.points[a][1] + m.points[b][1] + m.points[c][1]) / 3,
                (m.points[a][2] + m.points[b][2] + m.points[c][2]) / 3};
    if (dot(n, sub(centre, inside)) < 0)
        std::swap(b, c);
    m.triangles.push_back({a, b, c});
    // colour runs parallel to triangles, one entry for each, with -1 for no colour. Code that adds
    // a triangle must add its colour too.
    m.colour.push_back(colour);
}

// A grid of quads over rows x columns points, each quad two triangles.
void add_grid(TestMesh& m, const std::vector<std::vector<int>>& grid, const Vec3& inside, int colour)
{
    // Writing i + 1 < size avoids subtracting from an unsigned zero when the grid is empty. A grid
    // of 12 steps gives 12 * 12 * 2 = 288 triangles.
    for (size_t i = 0; i + 1 < grid.size(); i++)
        for (size_t j = 0; j + 1 < grid[i].size(); j++) {
            add_facing_out(m, grid[i][j], grid[i + 1][j], grid[i + 1][j + 1], inside, colour);
            add_facing_out(m, grid[i][j], grid[i + 1][j + 1], grid[i][j + 1], inside, colour);
        }
}

// Points shared between faces are found again by position.
int point_at(TestMesh& m, const Vec3& p)
{
    // The position is rounded before the search because stored points are rounded too; exact
    // comparison then works for points that two faces reach by slightly different sums.
    Vec3 q{quantised(p[0]), quantised(p[1]), quantised(p[2])};
    for (size_t i = 0; i < m.points.size(); i++)
        if (m.points[i] == q)
            return static_cast<int>(i);
    return add_point(m, p);
}

// Returns (steps + 1) x (steps + 1) point numbers: rows advance along `up`, columns along `along`.
// Points come from point_at, so grids that meet at an edge with equal steps share its points.
std::vector<std::vector<int>> grid_points(TestMesh& m, const Vec3& origin, const Vec3& along, const Vec3& up, int steps)
{
    std::vector<std::vector<int>> grid(steps + 1, std::vector<int>(steps + 1));
    for (int i = 0; i <= steps; i++)
        for (int j = 0; j <= steps; j++) {
            double u = static_cast<double>(j) / steps, v = static_cast<double>(i) / steps;
            grid[i][j] = point_at(m, {origin[0] + u * along[0] + v * up[0], origin[1] + u * along[1] + v * up[1],
                                      origin[2] + u * along[2] + v * up[2]});
        }
    return grid;
}

// A triangle of steps rows: row i has i + 1 points from the apex down.
void add_gable(TestMesh& m, const Vec3& left, const Vec3& right, const Vec3& apex, int steps, const Vec3& inside,
               int colour)
{
    std::vector<std::vector<int>> rows(steps + 1);
    for (int i = 0; i <= steps; i++)
        for (int j = 0; j <= i; j++) {
            // u is the place along row i. The apex row has a single point, and j / i there would
            // be 0 / 0.
            double v = static_cast<double>(i) / steps, u = i == 0 ? 0 : static_cast<double>(j) / i;
            // l and r are the points at this height on the gable's two slopes; the row is spread
            // evenly between them. With equal steps these fall on the edges of the roof and wall
            // grids, which joins the surfaces.
            Vec3 l{apex[0] + v * (left[0] - apex[0]), apex[1] + v * (left[1] - apex[1]), apex[2] + v * (left[2] - apex[2])};
            Vec3 r{apex[0] + v * (right[0] - apex[0]), apex[1] + v * (right[1] - apex[1]), apex[2] + v * (right[2] - apex[2])};
            rows[i].push_back(point_at(m, {l[0] + u * (r[0] - l[0]), l[1] + u * (r[1] - l[1]), l[2] + u * (r[2] - l[2])}));
        }
    // Row i gives i + 1 triangles pointing to the apex and i between them, 2i + 1 in all, so the
    // gable has steps * steps: 144 for 12 steps.
    for (int i = 0; i < steps; i++)
        for (int j = 0; j <= i; j++) {
            add_facing_out(m, rows[i][j], rows[i + 1][j], rows[i + 1][j + 1], inside, colour);
            if (j < i)
                add_facing_out(m, rows[i][j], rows[i + 1][j + 1], rows[i][j + 1], inside, colour);
        }
}

// 17 significant digits are enough for any double to be read back unchanged, and the quantised
// coordinates need fewer, so they come out exact.
std::string number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A file y up (OBJ, glTF) and z up (STL, PLY), as the import turns them.
Vec3 y_up(const Vec3& p) { return {-p[0], p[2], p[1]}; }
// Model point (1, 2, 3) is written as (-1, 3, 2) y up and (-1, -2, 3) z up. Both are rotations and
// not mirrorings, so triangles keep their winding, and each undoes itself when applied twice.
Vec3 z_up(const Vec3& p) { return {-p[0], -p[1], p[2]}; }

// The sRGB decoding curve. glTF base colours are linear, while the mesh keeps sRGB bytes: 0x46 is
// 0.275 as stored and about 0.061 linear.
double linear_of(uint8_t c)
{
    double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// Low byte first whatever the host's order: 0x12345678 is written as 78 56 34 12.
void put_u32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The bits go through put_u32, so the result is little-endian on any host. Quantised coordinates
// of these models survive the cast to float unchanged; normals are rounded by it.
void put_f32(std::string& out, double v)
{
    float f = static_cast<float>(v);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put_u32(out, bits);
}

// A short last group leaves the missing bytes zero and writes '=' in place of the digits they
// would have filled: the two bytes 0x4D 0x61 give "TWE=".
std::string base64(const std::string& bytes)
{
    static const char* ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= static_cast<uint8_t>(bytes[i + 2]);
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? ALPHABET[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? ALPHABET[v & 63] : '=';
    }
    return out;
}

std::string obj_text(const TestMesh& m, const std::string& mtl)
{
    std::string s = mtl.empty() ? "" : "mtllib " + mtl + "\n";
    for (const Vec3& p : m.points) {
        Vec3 f = y_up(p);
        s += "v " + number(f[0]) + " " + number(f[1]) + " " + number(f[2]) + "\n";
    }
    // -1 already means a triangle without colour, so the start value must be another one;
    // otherwise leading uncoloured triangles would get no usemtl line.
    int current = -2;
    for (size_t t = 0; t < m.triangles.size(); t++) {
        // A usemtl line is written where the colour changes, which keeps the triangles in mesh
        // order. The name "none" is not defined by mtl_text.
        if (!mtl.empty() && m.colour[t] != current) {
            current = m.colour[t];
            s += current < 0 ? "usemtl none\n" : "usemtl colour" + std::to_string(current) + "\n";
        }
        // OBJ counts vertices from 1, the mesh from 0.
        s += "f " + std::to_string(m.triangles[t][0] + 1) + " " + std::to_string(m.triangles[t][1] + 1) + " " +
             std::to_string(m.triangles[t][2] + 1) + "\n";
    }
    return s;
}

// The names must match those obj_text writes after usemtl. Kd gets the byte divided by 255 as it
// is, without the linear conversion the glTF colours go through.
std::string mtl_text(const TestMesh& m)
{
    std::string s;
    for (size_t c = 0; c < m.colours.size(); c++) {
        s.append("newmtl colour").append(std::to_string(c)).append("\nKd");
        for (uint8_t v : m.colours[c])
            s.append(" ").append(number(v / 255.0));
        s += "\n";
    }
    return s;
}

// The binary buffer of a glTF: float positions, then 32-bit indices.
struct GltfParts {
    // Pieces of JSON that gltf_json puts together. Meshes, views and accessors already carry their
    // square brackets; materials do not and get them there.
    std::string buffer, json_meshes, json_views, json_accessors, json_materials;
};

GltfParts gltf_parts(const TestMesh& m)
{
    GltfParts g;
    for (const Vec3& p : m.points)
        for (double c : y_up(p))
            put_f32(g.buffer, c);
    std::string views = "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" + std::to_string(g.buffer.size()) + "}";
    std::string accessors = "{\"bufferView\":0,\"componentType\":5126,\"count\":" + std::to_string(m.points.size()) +
                            ",\"type\":\"VEC3\"}";
    // One primitive for each run of triangles of one colour, so the
    // triangles keep their order.
    std::string primitives;
    // View 0 and accessor 0 hold the positions. From there each run adds one view and one accessor
    // together, so a single number names both.
    int view = 1;
    // Takes one run of equal colours a round. Colours 0 0 1 1 0 give three primitives, the first
    // and the last with the same material: gathering them by colour would reorder the triangles.
    for (size_t first = 0; first < m.triangles.size();) {
        size_t end = first;
        while (end < m.triangles.size() && m.colour[end] == m.colour[first])
            end++;
        // What precedes is made of 4-byte values, so each run of indices starts on a multiple of
        // 4, as glTF requires for 32-bit components.
        size_t start = g.buffer.size();
        for (size_t t = first; t < end; t++)
            for (int v : m.triangles[t])
                put_u32(g.buffer, static_cast<uint32_t>(v));
        views += ",{\"buffer\":0,\"byteOffset\":" + std::to_string(start) +
                 ",\"byteLength\":" + std::to_string(g.buffer.size() - start) + "}";
        accessors += ",{\"bufferView\":" + std::to_string(view) + ",\"componentType\":5125,\"count\":" +
                     std::to_string(3 * (end - first)) + ",\"type\":\"SCALAR\"}";
        if (!primitives.empty())
            primitives += ",";
        primitives += "{\"attributes\":{\"POSITION\":0},\"indices\":" + std::to_string(view) +
                      (m.colour[first] >= 0 ? ",\"material\":" + std::to_string(m.colour[first]) : "") + "}";
        view++;
        first = end;
    }
    for (size_t c = 0; c < m.colours.size(); c++) {
        if (c > 0)
            g.json_materials += ",";
        g.json_materials += "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[" + number(linear_of(m.colours[c][0])) +
                            "," + number(linear_of(m.colours[c][1])) + "," + number(linear_of(m.colours[c][2])) +
                            ",1]}}";
    }
    g.json_meshes = "[{\"primitives\":[" + primitives + "]}]";
    g.json_views = "[" + views + "]";
    g.json_accessors = "[" + accessors + "]";
    return g;
}

// With an empty name the uri is left out altogether, which is how a GLB's first buffer refers to
// the binary chunk after the JSON.
std::string gltf_json(const GltfParts& g, const std::string& buffer_uri)
{
    std::string uri = buffer_uri.empty() ? "" : ",\"uri\":\"" + buffer_uri + "\"";
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
           "\"meshes\":" + g.json_meshes + ",\"materials\":[" + g.json_materials +
           "],\"buffers\":[{\"byteLength\":" + std::to_string(g.buffer.size()) + uri + "}],\"bufferViews\":" +
           g.json_views + ",\"accessors\":" + g.json_accessors + "}";
}

std::string glb_bytes(const GltfParts& g)
{
    std::string json = gltf_json(g, "");
    // GLB chunks must end on a multiple of 4 bytes. The JSON is filled with spaces, which its
    // parser skips, and the binary chunk with zeros.
    while (json.size() % 4)
        json += ' ';
    std::string bin = g.buffer;
    while (bin.size() % 4)
        bin += '\0';
    std::string out = "glTF";
    put_u32(out, 2);
    // The total counts the 12-byte header and, for both chunks, 8 bytes of length and type before
    // the data, so it has to be taken after the padding.
    put_u32(out, static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
    put_u32(out, static_cast<uint32_t>(json.size()));
    out += "JSON" + json;
    put_u32(out, static_cast<uint32_t>(bin.size()));
    // The length 4 is given because the type ends in a zero byte, which a plain string literal
    // would lose, shifting the data by one.
    out += std::string("BIN\0", 4) + bin;
    return out;
}

// Corners are turned to the file's axes before the STL writers take their normals, so normal and
// vertices agree.
Vec3 corner(const TestMesh& m, int t, int k) { return z_up(m.points[m.triangles[t][k]]); }

std::string stl_binary(const TestMesh& m)
{
    // The 80-byte header must not begin with "solid", the word that opens an ASCII STL.
    std::string out(80, ' ');
    out.replace(0, 10, "test model");
    put_u32(out, static_cast<uint32_t>(m.triangles.size()));
    for (size_t t = 0; t < m.triangles.size(); t++) {
        Vec3 n = unit(cross(sub(corner(m, t, 1), corner(m, t, 0)), sub(corner(m, t, 2), corner(m, t, 0))));
        for (double c : n)
            put_f32(out, c);
        for (int k = 0; k < 3; k++)
            for (double c : corner(m, t, k))
                put_f32(out, c);
        // The attribute count, zero here. With it a triangle takes 12 + 36 + 2 = 50 bytes, the
        // fixed step by which readers walk the file.
        out += std::string(2, '\0');
    }
    return out;
}

// As in the binary form, each triangle spells out its own three corners and no colours are
// written, so shared points have to be found again by position when the file is read.
std::string stl_ascii(const TestMesh& m)
{
    std::string s = "solid test model\n";
    for (size_t t = 0; t < m.triangles.size(); t++) {
        Vec3 n = unit(cross(sub(corner(m, t, 1), corner(m, t, 0)), sub(corner(m, t, 2), corner(m, t, 0))));
        s += "  facet normal " + number(n[0]) + " " + number(n[1]) + " " + number(n[2]) + "\n    outer loop\n";
        for (int k = 0; k < 3; k++) {
            Vec3 p = corner(m, t, k);
            s += "      vertex " + number(p[0]) + " " + number(p[1]) + " " + number(p[2]) + "\n";
        }
        s += "    endloop\n  endfacet\n";
    }
    return s + "endsolid test model\n";
}

std::string ply(const TestMesh& m, bool binary)
{
    // The header declares the face colours for the whole file, so once the mesh has any, each face
    // must carry three values; faces without a colour write black.
    bool coloured = !m.colours.empty();
    std::string s = std::string("ply\nformat ") + (binary ? "binary_little_endian" : "ascii") +
                    " 1.0\ncomment test model\nelement vertex " + std::to_string(m.points.size()) +
                    "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                    std::to_string(m.triangles.size()) + "\nproperty list uchar int vertex_indices\n" +
                    (coloured ? "property uchar red\nproperty uchar green\nproperty uchar blue\n" : "") + "end_header\n";
    for (const Vec3& p : m.points) {
        Vec3 f = z_up(p);
        if (binary)
            for (double c : f)
                put_f32(s, c);
        else
            s += number(f[0]) + " " + number(f[1]) + " " + number(f[2]) + "\n";
    }
    for (size_t t = 0; t < m.triangles.size(); t++) {
        std::array<uint8_t, 3> c = coloured && m.colour[t] >= 0 ? m.colours[m.colour[t]] : std::array<uint8_t, 3>{0, 0, 0};
        if (binary) {
            // The corner count is a single byte, as the header's "list uchar int" says, followed
            // by three 32-bit indices.
            s += static_cast<char>(3);
            for (int v : m.triangles[t])
                put_u32(s, static_cast<uint32_t>(v));
            if (coloured)
                s.append(reinterpret_cast<const char*>(c.data()), 3);
        } else {
            s.append("3");
            for (int v : m.triangles[t])
                s.append(" ").append(std::to_string(v));
            if (coloured)
                for (uint8_t v : c)
                    s.append(" ").append(std::to_string(v));
            s += "\n";
        }
    }
    return s;
}

// Binary mode keeps line ends and zero bytes as they are on platforms that translate text files.
void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct Screen {
    double x, y, z;  // column, row, view z
};

// At yaw 0 the camera looks toward -y, with +x on the left and +z up. A point 10 to +x, 100 ahead
// and 10 higher has view z -100 and lands at column 160 - 25.6 = 134.4, row 94.4. The division is
// done without a test, so callers must discard results whose z is above NEAR_Z.
Screen project(const Vec3& p, const View& v)
{
    double yaw = v.yaw * 2 * PI / 1024;
    double tx = p[0] - v.x, ty = p[1] - v.y, tz = p[2] - v.z;
    double x2 = tx * std::cos(yaw) - ty * std::sin(yaw), z2 = tx * std::sin(yaw) + ty * std::cos(yaw), y1 = tz;
    return {CENTER_X + FOCAL * x2 / z2, CENTER_Y + FOCAL * y1 / z2, z2};
}

// Calls cover(x, y, weights) for every pixel whose centre lies in the
// projected triangle.
template <typename Cover>
void each_pixel(const Screen& a, const Screen& b, const Screen& c, Cover cover)
{
    // Twice the signed area. Dividing by it makes the weights positive inside for either winding,
    // so culling is left to the caller; a triangle seen edge-on has none and covers nothing.
    double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0)
        return;
    // The bounding box is cut to the screen. For a triangle wholly outside, the first column or
    // row exceeds the last and the loops do not run.
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    int x1 = std::min(SCREEN_WIDTH - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    int y1 = std::min(SCREEN_HEIGHT - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            double px = x + 0.5, py = y + 0.5;
            double wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
            double wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
            // Taken as the remainder, so the three weights sum to 1 and each corner's value can be
            // blended with them.
            double wc = 1 - wa - wb;
            // Zero counts as inside, so a centre exactly on a shared edge is covered by both
            // triangles and no gap opens between them.
            if (wa >= 0 && wb >= 0 && wc >= 0)
                cover(x, y, wa, wb, wc);
        }
}

}  // namespace

TestMesh sphere()
{
    constexpr int AROUND = 142, DOWN = 71;
    TestMesh m;
    // The top must be the first point: ring() below adds 1 to step over it.
    int top = add_point(m, {0, 0, 1});
    for (int i = 1; i < DOWN; i++)
        for (int j = 0; j < AROUND; j++) {
            double th = PI * i / DOWN, ph = 2 * PI * j / AROUND;
            add_point(m, {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)});
        }
    int bottom = add_point(m, {0, 0, -1});
    // The point j of ring i, counted from 1 below the top. j wraps round, so ring(1, 142) is
    // ring(1, 0) and the last quad closes onto the first.
    auto ring = [&](int i, int j) { return 1 + (i - 1) * AROUND + (j % AROUND); };
    Vec3 centre{0, 0, 0};
    for (int j = 0; j < AROUND; j++) {
        add_facing_out(m, top, ring(1, j), ring(1, j + 1), centre);
        add_facing_out(m, bottom, ring(DOWN - 1, j), ring(DOWN - 1, j + 1), centre);
    }
    // 69 bands of 142 quads and the two caps make 19596 + 284 = 19880 triangles.
    for (int i = 1; i + 1 < DOWN; i++)
        for (int j = 0; j < AROUND; j++) {
            add_facing_out(m, ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), centre);
            add_facing_out(m, ring(i, j), ring(i + 1, j + 1), ring(i, j + 1), centre);
        }
    return m;
}

TestMesh torus_knot()
{
    constexpr int ALONG = 300, AROUND = 20;
    constexpr double TUBE = 0.45;
    auto curve = [](double t) {
        double r = 2 + std::cos(3 * t);
        return Vec3{r * std::cos(2 * t), r * std::sin(2 * t), std::sin(3 * t)};
    };
    TestMesh m;
    std::vector<Vec3> centres;
    for (int i = 0; i < ALONG; i++) {
        // The curve's direction and bend come from points a small h to either side: the difference
        // of the two gives the tangent, the difference of differences the bend.
        double t = 2 * PI * i / ALONG, h = 1e-4;
        Vec3 c = curve(t), ahead = curve(t + h), behind = curve(t - h);
        Vec3 tangent = unit(sub(ahead, behind));
        Vec3 bend = sub(sub(ahead, c), sub(c, behind));
        // Taking the part along the tangent out of the bend leaves a normal at right angles to the
        // curve. It depends on the place alone, so the frame at the end of the knot matches the
        // one at the start and the tube closes without a twist.
        Vec3 normal = unit(sub(bend, {tangent[0] * dot(bend, tangent), tangent[1] * dot(bend, tangent),
                                      tangent[2] * dot(bend, tangent)}));
        Vec3 binormal = cross(tangent, normal);
        centres.push_back(c);
        for (int j = 0; j < AROUND; j++) {
            double a = 2 * PI * j / AROUND;
            add_point(m, {c[0] + TUBE * (std::cos(a) * normal[0] + std::sin(a) * binormal[0]),
                          c[1] + TUBE * (std::cos(a) * normal[1] + std::sin(a) * binormal[1]),
                          c[2] + TUBE * (std::cos(a) * normal[2] + std::sin(a) * binormal[2])});
        }
    }
    auto at = [&](int i, int j) { return (i % ALONG) * AROUND + (j % AROUND); };
    for (int i = 0; i < ALONG; i++)
        for (int j = 0; j < AROUND; j++) {
            // No single point lies inside the whole knot, so each ring's own centre decides which
            // way its faces turn.
            Vec3 inside = centres[i];
            add_facing_out(m, at(i, j), at(i + 1, j), at(i + 1, j + 1), inside);
            add_facing_out(m, at(i, j), at(i + 1, j + 1), at(i, j + 1), inside);
        }
    return m;
}

TestMesh house(bool coloured)
{
    constexpr int STEPS = 12;
    constexpr double W = 4, D = 3, H = 2.5, RIDGE = 4;
    TestMesh m;
    // The roof's number must be its place in m.colours, so the brown is pushed before the red.
    int walls = coloured ? 0 : -1, roof = coloured ? 1 : -1;
    if (coloured) {
        m.colours.push_back({0xBC, 0x7C, 0x49});  // brown walls
        m.colours.push_back({0xEB, 0x46, 0x46});  // a red roof
    }
    // The house is convex, so this one point serves to turn walls, floor, roof and gables outward.
    Vec3 inside{0, 0, 1.5};
    Vec3 a{-W / 2, -D / 2, 0}, b{W / 2, -D / 2, 0}, c{W / 2, D / 2, 0}, d{-W / 2, D / 2, 0};
    Vec3 up{0, 0, H};
    auto edge = [](const Vec3& from, const Vec3& to) { return sub(to, from); };
    add_grid(m, grid_points(m, a, edge(a, b), up, STEPS), inside, walls);
    add_grid(m, grid_points(m, b, edge(b, c), up, STEPS), inside, walls);
    add_grid(m, grid_points(m, c, edge(c, d), up, STEPS), inside, walls);
    add_grid(m, grid_points(m, d, edge(d, a), up, STEPS), inside, walls);
    add_grid(m, grid_points(m, a, edge(a, b), edge(a, d), STEPS), inside, walls);  // the floor
    Vec3 ridge_front{0, -D / 2, RIDGE}, ridge_back{0, D / 2, RIDGE};
    Vec3 a_top{-W / 2, -D / 2, H}, b_top{W / 2, -D / 2, H}, d_top{-W / 2, D / 2, H};
    // Each slope runs from the eaves to the ridge and along the depth. Equal STEPS throughout let
    // the slopes share points with the walls, the gables and each other.
    add_grid(m, grid_points(m, a_top, edge(a_top, ridge_front), edge(a_top, d_top), STEPS), inside, roof);
    add_grid(m, grid_points(m, b_top, edge(b_top, ridge_front), edge(a_top, d_top), STEPS), inside, roof);
    add_gable(m, a_top, b_top, ridge_front, STEPS, inside, walls);
    add_gable(m, {-W / 2, D / 2, H}, {W / 2, D / 2, H}, ridge_back, STEPS, inside, walls);
    return m;
}

TestMesh pawn()
{
    // The profile from the foot up: radius and height.
    const std::vector<std::array<double, 2>> profile = {
        {0, 0},       {1.0, 0},     {1.0, 0.12},  {0.95, 0.2},  {0.98, 0.3},  {0.9, 0.4},   {0.72, 0.48},
        {0.62, 0.56}, {0.6, 0.66},  {0.52, 0.8},  {0.45, 1.0},  {0.38, 1.3},  {0.33, 1.6},  {0.3, 1.8},
        {0.52, 1.86}, {0.55, 1.92}, {0.5, 1.98},  {0.3, 2.02},  {0.36, 2.12}, {0.44, 2.26}, {0.47, 2.42},
        {0.44, 2.58}, {0.34, 2.72}, {0.18, 2.82}, {0, 2.85}};
    constexpr int AROUND = 96, SMOOTH = 6;
    // The profile sampled finely along its polyline.
    std::vector<std::array<double, 2>> fine;
    for (size_t i = 0; i + 1 < profile.size(); i++)
        for (int k = 0; k < SMOOTH; k++) {
            // s stops short of 1, because a segment's end is the start of the next; the last
            // profile point is therefore added after the loop. 24 segments of 6 and that point
            // give 145 rings.
            double s = static_cast<double>(k) / SMOOTH;
            fine.push_back({profile[i][0] + s * (profile[i + 1][0] - profile[i][0]),
                            profile[i][1] + s * (profile[i + 1][1] - profile[i][1])});
        }
    fine.push_back(profile.back());
    TestMesh m;
    std::vector<std::vector<int>> rings;
    for (const auto& pr : fine) {
        std::vector<int> ring;
        // The exact comparison holds because the axis points come out as precisely 0. Their ring
        // repeats one point AROUND times, so the loop below can index it like any other.
        if (pr[0] == 0) {
            ring.assign(AROUND, add_point(m, {0, 0, pr[1]}));
        } else {
            for (int j = 0; j < AROUND; j++) {
                double a = 2 * PI * j / AROUND;
                ring.push_back(add_point(m, {pr[0] * std::cos(a), pr[0] * std::sin(a), pr[1]}));
            }
        }
        rings.push_back(ring);
    }
    for (size_t i = 0; i + 1 < rings.size(); i++)
        for (int j = 0; j < AROUND; j++) {
            // On the axis a and b, or c and d, are the same point. The tests below then leave out
            // the triangle without area, and the quad becomes one triangle.
            int a = rings[i][j], b = rings[i][(j + 1) % AROUND], c = rings[i + 1][(j + 1) % AROUND], d = rings[i + 1][j];
            // Counter-clockwise from outside: each ring runs
            // counter-clockwise around +z, the next ring lies above.
            if (a != b)
                m.triangles.push_back({a, b, c}), m.colour.push_back(-1);
            if (c != d)
                m.triangles.push_back({a, c, d}), m.colour.push_back(-1);
        }
    return m;
}

namespace {

// A closed box from lo to hi, each side a grid of steps x steps quads.
void add_box(TestMesh& m, const Vec3& lo, const Vec3& hi, int steps)
{
    Vec3 inside{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    for (int axis = 0; axis < 3; axis++)
        for (double side : {lo[axis], hi[axis]}) {
            // The other two axes span the side; which way they run does not matter, since add_grid
            // turns the faces outward.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::vector<std::vector<int>> grid(steps + 1, std::vector<int>(steps + 1));
            for (int i = 0; i <= steps; i++)
                for (int j = 0; j <= steps; j++) {
                    Vec3 p;
                    p[axis] = side;
                    p[u] = lo[u] + (hi[u] - lo[u]) * j / steps;
                    p[v] = lo[v] + (hi[v] - lo[v]) * i / steps;
                    // Uses add_point, so the sides do not share the points along their edges: 20
                    // steps give 6 * 441 = 2646 points, with doubles that have to be matched by
                    // position.
                    grid[i][j] = add_point(m, p);
                }
            add_grid(m, grid, inside, -1);
        }
}

// A cylinder standing on z = bottom, of radius outer, with a bore of
// radius inner through it (none when inner is 0): sides of `around` x
// `rows` quads, flat rings (or discs) at both ends.
void add_cylinder(TestMesh& m, double x, double y, double bottom, double height, double outer, double inner,
                  int around, int rows)
{
    auto ring = [&](double r, double z) {
        std::vector<int> points;
        for (int j = 0; j < around; j++) {
            double a = 2 * PI * j / around;
            points.push_back(add_point(m, {x + r * std::cos(a), y + r * std::sin(a), z}));
        }
        return points;
    };
    // Builds the wall and returns its rings, so that the ends can reuse the outer rim. The winding
    // is set by the corner order here, because for a bore the faces must look toward the axis.
    auto side = [&](double r, bool facing_in) {
        std::vector<std::vector<int>> rings;
        for (int i = 0; i <= rows; i++)
            rings.push_back(ring(r, bottom + height * i / rows));
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < around; j++) {
                int k = (j + 1) % around;
                std::array<int, 4> q{rings[i][j], rings[i][k], rings[i + 1][k], rings[i + 1][j]};
                // Exchanging the second and fourth corners reverses the way round the quad, which
                // turns both of its triangles.
                if (facing_in)
                    std::swap(q[1], q[3]);
                m.triangles.push_back({q[0], q[1], q[2]}), m.colour.push_back(-1);
                m.triangles.push_back({q[0], q[2], q[3]}), m.colour.push_back(-1);
            }
        return rings;
    };
    std::vector<std::vector<int>> out = side(outer, false);
    for (bool top : {false, true}) {
        const std::vector<int>& rim = out[top ? rows : 0];
        double z = top ? bottom + height : bottom;
        // One unit into the cylinder from this end, whichever end it is: the bottom then faces
        // down and the top up.
        Vec3 below{x, y, top ? z - 1 : z + 1};
        if (inner > 0) {
            // These points repeat the positions of the bore's end rings, which side() adds
            // separately below, so the joint there is again one of equal positions and not of
            // shared points.
            std::vector<int> hole = ring(inner, z);
            for (int j = 0; j < around; j++) {
                int k = (j + 1) % around;
                add_facing_out(m, rim[j], rim[k], hole[k], below);
                add_facing_out(m, rim[j], hole[k], hole[j], below);
            }
        } else {
            int centre = add_point(m, {x, y, z});
            for (int j = 0; j < around; j++)
                add_facing_out(m, rim[j], rim[(j + 1) % around], centre, below);
        }
    }
    if (inner > 0)
        side(inner, true);
}

}  // namespace

TestMesh machine()
{
    // The result is 54 closed parts that share no points: 3 boxes, 2 cylinders, 20 fins, 28 bolts
    // and the fitting.
    constexpr int BOX_STEPS = 20, AROUND = 192, ROWS = 36, BOLT_AROUND = 32, BOLT_ROWS = 3, BOLTS_ALONG = 10;
    constexpr int FINS = 10;
    TestMesh m;
    add_box(m, {-3, -1.5, 0}, {3, 1.5, 0.4}, BOX_STEPS);      // the base plate
    add_box(m, {-2.4, -1, 0.4}, {2.4, 1, 1.6}, BOX_STEPS);    // the block
    for (double x : {-1.2, 1.2}) {                             // two cylinders with bores
        add_cylinder(m, x, 0, 1.6, 2.2, 0.8, 0.55, AROUND, ROWS);
        // The fins' inner radius equals the cylinder's outer one, and they are 0.2 apart and 0.08
        // thick, the last ending at 3.63, under the cylinder's top at 3.8.
        for (int f = 0; f < FINS; f++)                         // cooling fins, each a part
            add_cylinder(m, x, 0, 1.75 + 2.0 * f / FINS, 0.08, 1.05, 0.8, AROUND, 1);
        // At 0.68 from the axis, with a radius of 0.07, a bolt spans 0.61 to 0.75 and so stands on
        // the rim between the bore at 0.55 and the edge at 0.8.
        for (int b = 0; b < 4; b++)                            // head bolts
            add_cylinder(m, x + 0.68 * std::cos(PI / 4 + b * PI / 2), 0.68 * std::sin(PI / 4 + b * PI / 2), 3.8, 0.2,
                         0.07, 0, BOLT_AROUND, BOLT_ROWS);
    }
    for (int i = 0; i < BOLTS_ALONG; i++)                      // bolts along both long edges
        for (double y : {-1.3, 1.3})
            add_cylinder(m, -2.75 + 5.5 * i / (BOLTS_ALONG - 1), y, 0.4, 0.25, 0.12, 0, BOLT_AROUND, BOLT_ROWS);
    add_box(m, {-3.6, -0.25, 0.6}, {-3, 0.25, 1.1}, 4);        // a pulley housing at one end
    add_cylinder(m, 3.4, 0, 0.4, 0.3, 0.35, 0.1, AROUND / 2, 4);  // a flanged fitting at the other
    return m;
}

// Keeps the host's byte order, unlike put_f32, which writes little-endian anywhere.
std::string float_bytes(std::initializer_list<float> values)
{
    std::string s;
    for (float f : values)
        s.append(reinterpret_cast<const char*>(&f), sizeof f);
    return s;
}

const char* form_name(Form form)
{
    switch (form) {
    case Form::obj:
        return "OBJ";
    case Form::gltf_with_bin:
        return "glTF with .bin";
    case Form::gltf_embedded:
        return "glTF, buffer inside";
    case Form::glb:
        return "GLB";
    case Form::stl_binary:
        return "binary STL";
    case Form::stl_ascii:
        return "ASCII STL";
    case Form::ply_binary:
        return "binary PLY";
    case Form::ply_ascii:
        return "ASCII PLY";
    }
    return "?";
}

// Returns the path of the model itself; a .mtl or .bin it needs is written beside it. The eight
// forms end in different suffixes, so they can share one folder and stem.
std::string write_model(const TestMesh& mesh, Form form, const std::string& folder, const std::string& stem)
{
    std::string base = folder + "/" + stem;
    switch (form) {
    case Form::obj: {
        std::string mtl = mesh.colours.empty() ? "" : stem + ".mtl";
        if (!mtl.empty())
            write(folder + "/" + mtl, mtl_text(mesh));
        write(base + ".obj", obj_text(mesh, mtl));
        return base + ".obj";
    }
    case Form::gltf_with_bin: {
        GltfParts g = gltf_parts(mesh);
        write(base + ".bin", g.buffer);
        // The buffer is named without its folder, because a uri in a glTF is resolved from where
        // the .gltf lies.
        write(base + ".gltf", gltf_json(g, stem + ".bin"));
        return base + ".gltf";
    }
    case Form::gltf_embedded: {
        GltfParts g = gltf_parts(mesh);
        write(base + "-embedded.gltf", gltf_json(g, "data:application/octet-stream;base64," + base64(g.buffer)));
        return base + "-embedded.gltf";
    }
    case Form::glb:
        write(base + ".glb", glb_bytes(gltf_parts(mesh)));
        return base + ".glb";
    case Form::stl_binary:
        write(base + ".stl", stl_binary(mesh));
        return base + ".stl";
    case Form::stl_ascii:
        write(base + "-ascii.stl", stl_ascii(mesh));
        return base + "-ascii.stl";
    case Form::ply_binary:
        write(base + ".ply", ply(mesh, true));
        return base + ".ply";
    case Form::ply_ascii:
        write(base + "-ascii.ply", ply(mesh, false));
        return base + "-ascii.ply";
    }
    return "";
}

// Repeats on an exact point what the import did to it: the turn about z, then the scale, then the
// offset. The offset is in scaled units, so the order matters. A turn of 90 takes (-100, 0, 0) to
// (0, -100, 0).
std::array<double, 3> placed(const std::array<double, 3>& p, const ImportReport& placing)
{
    double t = placing.turn_degrees * PI / 180, c = std::cos(t), s = std::sin(t);
    Vec3 q = placing.turn_degrees == 0 ? p : Vec3{c * p[0] - s * p[1], s * p[0] + c * p[1], p[2]};
    return {q[0] * placing.scale + placing.offset[0], q[1] * placing.scale + placing.offset[1],
            q[2] * placing.scale + placing.offset[2]};
}

// Marks with 1 the pixels any triangle covers, whichever way it faces and however deep it lies.
// The result is empty when a corner is too near the camera, so callers must test for that before
// indexing it.
std::vector<uint8_t> plain_outline(const TestMesh& mesh, const ImportReport& placing, const View& view)
{
    std::vector<uint8_t> covered(SCREEN_BYTES, 0);
    for (const auto& t : mesh.triangles) {
        Screen s[3];
        for (int k = 0; k < 3; k++) {
            s[k] = project(placed(mesh.points[t[k]], placing), view);
            if (s[k].z > NEAR_Z)
                return {};  // the view must see the whole model
        }
        each_pixel(s[0], s[1], s[2], [&](int x, int y, double, double, double) { covered[y * SCREEN_WIDTH + x] = 1; });
    }
    return covered;
}

std::vector<uint8_t> plain_picture(const TestMesh& mesh, const ImportReport& placing, const View& view, int ramp)
{
    std::vector<uint8_t> picture(SCREEN_BYTES, 0);
    // Holds the smallest 1 / z so far. z is negative, so nearer is smaller: -1/100 lies below
    // -1/200. Starting at infinity lets the first triangle win.
    std::vector<double> nearest(SCREEN_BYTES, std::numeric_limits<double>::infinity());
    double yaw = view.yaw * 2 * PI / 1024;
    for (size_t i = 0; i < mesh.triangles.size(); i++) {
        const auto& t = mesh.triangles[i];
        Vec3 p[3];
        Screen s[3];
        for (int k = 0; k < 3; k++) {
            p[k] = placed(mesh.points[t[k]], placing);
            s[k] = project(p[k], view);
            if (s[k].z > NEAR_Z)
                return {};
        }
        Vec3 n = unit(cross(sub(p[1], p[0]), sub(p[2], p[0])));
        // The light runs along the view: the shade band of -(turned normal z).
        double light = -(n[0] * std::sin(yaw) + n[1] * std::cos(yaw));
        if (light >= 0)
            continue;  // turned away, culled as the viewer does
        // light lies from -1, facing the camera, up to 0, edge-on. -1 gives shade 0, -0.5 gives 8
        // and -0.03 gives 15; the clamp catches a rounding just past -1.
        int shade = std::clamp(static_cast<int>(std::floor(light * 16)) + 16, 0, 15);
        // Each ramp takes 16 consecutive indices, so ramp 2 with shade 8 is index 40. Index 0
        // stands for background in the finished picture.
        uint8_t index = static_cast<uint8_t>(16 * ramp + shade);
        each_pixel(s[0], s[1], s[2], [&](int x, int y, double wa, double wb, double wc) {
            // 1 / z runs straight across the screen; nearer is more negative.
            double inverse = wa / s[0].z + wb / s[1].z + wc / s[2].z;
            // On equal depth the triangle drawn first stays.
            if (inverse < nearest[y * SCREEN_WIDTH + x]) {
                nearest[y * SCREEN_WIDTH + x] = inverse;
                picture[y * SCREEN_WIDTH + x] = index;
            }
        });
    }
    return picture;
}

// Views besides the start camera, a quarter turn apart (of 1024 steps).
constexpr int SIDE_VIEWS = 4;
// 1024 steps make a full turn, as in project().
constexpr int QUARTER_TURN = 256;

// Encodes the model and loads the bytes, so the picture also depends on the encoder and the
// loader. On failure it returns false, drops the message and does not ready a scene.
bool load_scene(const Model& m)
{
    std::string bytes = v10_encode(m);
    char message[V10_MESSAGE_SIZE] = "";
    if (!v10_load_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message, sizeof message))
        return false;
    ready_scene();
    return true;
}

void render_from(const View& v)
{
    // Must come first: it sets the start camera, and the assignments below then replace its
    // position and yaw.
    init_camera();
    camera.x = static_cast<Fixed>(std::lround(v.x * FIXED_ONE));
    camera.y = static_cast<Fixed>(std::lround(v.y * FIXED_ONE));
    camera.z = static_cast<Fixed>(std::lround(v.z * FIXED_ONE));
    camera.yaw = static_cast<Angle>(v.yaw);
    render_frame();
}

std::vector<View> five_views(const Model& m)
{
    // The bounds start from the first vertex, so the model must have one.
    std::array<int, 3> lo = m.vertices[0], hi = m.vertices[0];
    for (const auto& v : m.vertices)
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    double size = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    double cx = (lo[0] + hi[0]) / 2.0, cy = (lo[1] + hi[1]) / 2.0, cz = (lo[2] + hi[2]) / 2.0;
    std::vector<View> views{{0, START_CAMERA_Y, 0, 0}};
    for (int k = 0; k < SIDE_VIEWS; k++) {
        double a = k * M_PI / 2;  // forward at yaw a is -(sin a, cos a)
        // Measured from the centre. A cube's near face is then 1.7 sizes away and reaches 256 *
        // 0.5 / 1.7 = 75 pixels from the centre, rows 45 to 195, which still fits the screen.
        double distance = 2.2 * size;
        views.push_back({cx + distance * std::sin(a), cy + distance * std::cos(a), cz, k * QUARTER_TURN});
    }
    return views;
}

// Pixels lit in both pictures over pixels lit in either: 900 of 1000 gives 0.9. Two blank pictures
// give 0, so an empty frame does not pass as a match. plain must hold a full screen, not the empty
// result of a refused view.
double overlap(const std::vector<uint8_t>& plain, const uint8_t* frame)
{
    size_t both = 0, either = 0;
    for (int i = 0; i < SCREEN_BYTES; i++) {
        bool a = plain[i] != 0, b = frame[i] != 0;
        both += a && b;
        either += a || b;
    }
    return either == 0 ? 0 : static_cast<double>(both) / either;
}

}  // namespace import_test
