// The import of a generated mesh of about a million triangles, in each of
// the four formats, against its floor: the same reader parsing the file
// alone, plus one meshopt_simplify call to the viewer's limit on the same
// indexed mesh. CPU seconds, the least of a few runs (the simplification's
// the least of all its runs, beside every format); one JSON line each.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <meshoptimizer.h>

#include "tools/import/convert.h"
#include "tools/import/formats.h"
#include "tools/import/obj_read.h"
#include "tools/import/readers.h"

namespace {

// A wavy grid of SIDE x SIDE quads, two triangles each: 1,000,000 triangles.
constexpr int SIDE = 707;
constexpr int TARGET_TRIANGLES = 1000;

struct Mesh {
    std::vector<float> positions;  // three a point
    std::vector<uint32_t> indices;  // three a triangle
};

Mesh grid(int side)
{
    Mesh m;
    for (int y = 0; y <= side; y++)
        for (int x = 0; x <= side; x++) {
            float h = static_cast<float>(20 * std::sin(x * 0.05) * std::cos(y * 0.07) + 5 * std::sin((x + y) * 0.3));
            m.positions.insert(m.positions.end(), {static_cast<float>(x), h, static_cast<float>(y)});
        }
    auto at = [side](int x, int y) { return static_cast<uint32_t>(y * (side + 1) + x); };
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            m.indices.insert(m.indices.end(),
                             {at(x, y), at(x, y + 1), at(x + 1, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)});
    return m;
}

std::string obj_of(const Mesh& m)
{
    std::string s;
    char line[96];
    for (size_t i = 0; i < m.positions.size(); i += 3) {
        std::snprintf(line, sizeof line, "v %.6g %.6g %.6g\n", m.positions[i], m.positions[i + 1], m.positions[i + 2]);
        s += line;
    }
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        std::snprintf(line, sizeof line, "f %u %u %u\n", m.indices[i] + 1, m.indices[i + 1] + 1, m.indices[i + 2] + 1);
        s += line;
    }
    return s;
}

template <typename T> void put(std::string& s, T v) { s.append(reinterpret_cast<const char*>(&v), sizeof v); }

std::string stl_of(const Mesh& m)
{
    std::string s(80, ' ');
    put<uint32_t>(s, static_cast<uint32_t>(m.indices.size() / 3));
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        for (int k = 0; k < 3; k++)
            put<float>(s, 0);
        for (int k = 0; k < 3; k++)
            for (int a = 0; a < 3; a++)
                put<float>(s, m.positions[m.indices[t + k] * 3 + a]);
        put<uint16_t>(s, 0);
    }
    return s;
}

std::string ply_of(const Mesh& m)
{
    std::string s = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(m.positions.size() / 3) +
                    "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                    std::to_string(m.indices.size() / 3) + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (float f : m.positions)
        put<float>(s, f);
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        put<uint8_t>(s, 3);
        for (int k = 0; k < 3; k++)
            put<int32_t>(s, static_cast<int32_t>(m.indices[t + k]));
    }
    return s;
}

std::string glb_of(const Mesh& m)
{
    size_t position_bytes = m.positions.size() * 4, index_bytes = m.indices.size() * 4;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < m.positions.size(); i++) {
        lo[i % 3] = std::min(lo[i % 3], m.positions[i]);
        hi[i % 3] = std::max(hi[i % 3], m.positions[i]);
    }
    char json[2048];
    std::snprintf(json, sizeof json,
                  "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
                  "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
                  "\"buffers\":[{\"byteLength\":%zu}],"
                  "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":%zu},"
                  "{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu}],"
                  "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":%zu,\"type\":\"VEC3\","
                  "\"min\":[%g,%g,%g],\"max\":[%g,%g,%g]},"
                  "{\"bufferView\":1,\"componentType\":5125,\"count\":%zu,\"type\":\"SCALAR\"}]}",
                  position_bytes + index_bytes, position_bytes, position_bytes, index_bytes, m.positions.size() / 3,
                  lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], m.indices.size());
    std::string j = json;
    while (j.size() % 4)
        j += ' ';
    std::string bin(reinterpret_cast<const char*>(m.positions.data()), position_bytes);
    bin.append(reinterpret_cast<const char*>(m.indices.data()), index_bytes);
    std::string s;
    put<uint32_t>(s, 0x46546C67);  // "glTF"
    put<uint32_t>(s, 2);
    put<uint32_t>(s, static_cast<uint32_t>(12 + 8 + j.size() + 8 + bin.size()));
    put<uint32_t>(s, static_cast<uint32_t>(j.size()));
    put<uint32_t>(s, 0x4E4F534A);  // "JSON"
    s += j;
    put<uint32_t>(s, static_cast<uint32_t>(bin.size()));
    put<uint32_t>(s, 0x004E4942);  // "BIN\0"
    s += bin;
    return s;
}

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The least CPU time of runs of what.
double least_of(int runs, const std::function<void()>& what)
{
    double best = 1e30;
    for (int r = 0; r < runs; r++) {
        double start = cpu_seconds();
        what();
        best = std::min(best, cpu_seconds() - start);
    }
    return best;
}

[[noreturn]] void fail(const char* what, const std::string& error)
{
    std::fprintf(stderr, "import_bench: %s: %s\n", what, error.c_str());
    std::exit(1);
}

// Writes the generated mesh of side x side quads in the four formats into
// folder, as grid-SIDE.glb, .ply, .stl and .obj, for comparing what two
// builds of v10 import make of it.
int write_meshes(const std::string& folder, int side)
{
    Mesh mesh = grid(side);
    const std::pair<const char*, std::string> files[] = {
        {".glb", glb_of(mesh)}, {".ply", ply_of(mesh)}, {".stl", stl_of(mesh)}, {".obj", obj_of(mesh)}};
    for (const auto& [extension, bytes] : files) {
        std::string path = folder + "/grid-" + std::to_string(side) + extension;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
            fail("writing", path);
        std::puts(path.c_str());
    }
    return 0;
}

}  // namespace

// import_bench [RUNS]: the figures; import_bench --write FOLDER SIDE: the meshes.
int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--write")
        return write_meshes(argv[2], std::max(1, std::atoi(argv[3])));
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    Mesh mesh = grid(SIDE);
    // The floor's simplification is timed beside each format's import, and
    // the least of all its runs is the floor: a busy spell of the machine
    // while one format runs then makes no format's floor higher.
    auto simplify_once = [&] {
        std::vector<uint32_t> out(mesh.indices.size());
        float reached = 0;
        meshopt_simplify(out.data(), mesh.indices.data(), mesh.indices.size(), mesh.positions.data(),
                         mesh.positions.size() / 3, 3 * sizeof(float), TARGET_TRIANGLES * 3, 1.0f, 0, &reached);
    };
    struct Format {
        const char* name;
        ModelFormat format;
        std::string bytes;
        double parse = 0, import = 0;
        size_t polygons = 0;
    };
    Format formats[] = {{"GLB", ModelFormat::glb, glb_of(mesh)},
                        {"PLY", ModelFormat::ply, ply_of(mesh)},
                        {"STL", ModelFormat::stl, stl_of(mesh)},
                        {"OBJ", ModelFormat::obj, obj_of(mesh)}};
    double simplify = 1e30;
    for (Format& f : formats) {
        ImportOptions options;
        std::string error;
        simplify = std::min(simplify, least_of(runs, simplify_once));
        f.parse = least_of(runs, [&] {
            SourceMesh source;
            bool ok = f.format == ModelFormat::obj   ? read_obj(f.bytes, options, source, error)
                      : f.format == ModelFormat::glb ? read_gltf(f.bytes, true, options, source, error)
                      : f.format == ModelFormat::stl ? read_stl(f.bytes, source, error, nullptr)
                                                     : read_ply(f.bytes, source, error, nullptr);
            if (!ok)
                fail(f.name, error);
        });
        f.import = least_of(runs, [&] {
            ImportedModel model;
            if (!import_model_bytes(f.bytes, f.format, options, model, error))
                fail(f.name, error);
            f.polygons = model.model.polygons.size();
        });
    }
    for (const Format& f : formats) {
        double floor = f.parse + simplify;
        std::printf("{\"format\": \"%s\", \"triangles\": %zu, \"import_s\": %.3f, \"parse_s\": %.3f, "
                    "\"simplify_s\": %.3f, \"floor_s\": %.3f, \"ratio\": %.2f, \"polygons\": %zu}\n",
                    f.name, mesh.indices.size() / 3, f.import, f.parse, simplify, floor, f.import / floor, f.polygons);
    }
    std::fflush(stdout);
    return 0;
}
