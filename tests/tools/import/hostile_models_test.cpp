// v10 import against models made to hurt it: each refused with the one-line
// refusal (name, reason, status 1, nothing written) or imported as it
// should be, within a budget of time and memory, run in a child whose
// address space and processor time are limited.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "media/png.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers reserve terabytes of address space and slow every step.
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
// Stretches the time budget of a sanitized build: a case given 2 seconds gets 8, both as its
// processor limit and as the elapsed time it is checked against.
constexpr double SANITIZED_SLOWER = 4;
constexpr size_t MIB = size_t{1} << 20;

// Reserves the final length first, so hundreds of thousands of appends never move the string;
// times of 0 gives an empty string.
std::string repeated(const std::string& text, size_t times)
{
    std::string s;
    s.reserve(text.size() * times);
    for (size_t i = 0; i < times; i++)
        s += text;
    return s;
}

// The smallest model that imports. Cases put it after their hostile lines so that success, with
// its 3 vertices and 1 polygon, still has something to show.
const std::string TRIANGLE_OBJ = "v 0 0 0\nv 10 0 0\nv 0 10 0\nf 1 2 3\n";

// Copies the floats as they lie in memory. glTF wants little-endian data, so these bytes suit its
// buffers on a little-endian host.
std::string float_bytes(std::initializer_list<float> values)
{
    std::string s;
    for (float f : values)
        s.append(reinterpret_cast<const char*>(&f), sizeof f);
    return s;
}

// Takes three bytes at a time as one 24-bit number and cuts it into four 6-bit digits. A group of
// n real bytes gives n + 1 digits and fills up with '='. The single byte 0x4D becomes 0x4D0000,
// whose digits 19 and 16 give "TQ==".
std::string base64(const std::string& data)
{
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < data.size(); i += 3) {
        size_t n = std::min<size_t>(3, data.size() - i);
        uint32_t v = 0;
        // Absent bytes are shifted in as zeros, so v is 24 bits wide even in a short last group
        // and the digit shifts below stay the same.
        for (size_t k = 0; k < 3; k++)
            v = v << 8 | (k < n ? static_cast<uint8_t>(data[i + k]) : 0);
        for (size_t k = 0; k < 4; k++)
            out += k <= n ? DIGITS[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// A glTF of one triangle whose three indices are `type` (a componentType)
// of `size` bytes each, in a data: URI.
std::string gltf_indexed(int type, int size)
{
    // Nine floats make 36 bytes, the length of the first buffer view and the offset of the second,
    // both written as literals in the JSON below. Changing the number of vertices means changing
    // those too.
    std::string data = float_bytes({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // Each index is its low byte followed by size - 1 zeros, which is little-endian: with size 2
    // the bytes are 0 0 1 0 2 0.
    for (int i = 0; i < 3; i++) {
        data.push_back(static_cast<char>(i));
        data.append(static_cast<size_t>(size - 1), '\0');
    }
    // The padding counts in the buffer's byteLength but not in the index view's: size 1 gives 36 +
    // 3 = 39 bytes, padded to 40, while the view stays 3 long.
    while (data.size() % 4)
        data.push_back('\0');
    std::string b64 = base64(data);
    return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" + std::to_string(data.size()) +
           ",\"uri\":\"data:application/octet-stream;base64," + b64 +
           "\"}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36},{\"buffer\":0,\"byteOffset\":36,\"byteLength\":" +
           std::to_string(3 * size) +
           "}],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"},"
           "{\"bufferView\":1,\"componentType\":" +
           std::to_string(type) + ",\"count\":3,\"type\":\"SCALAR\"}],"
           "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}]}";
}

// A glTF whose one mesh of 1000 triangles is used by 9^5 nodes: a few
// kilobytes that would be 59 million triangles.
std::string gltf_instanced()
{
    std::string data = float_bytes({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // The one-byte indices 0 1 2 over and over: 3000 of them make 1000 triangles, all on the same
    // three vertices.
    for (int i = 0; i < 3000; i++)
        data.push_back(static_cast<char>(i % 3));
    std::string nodes;
    // Nodes 0 to 4 each name the next node nine times as a child, so the number of paths grows
    // ninefold a level: 9, 81, 729, 6561, 59049. A reader that walks the paths without a limit
    // meets the mesh 59049 times, though the file lists six nodes.
    for (int level = 0; level < 5; level++) {
        nodes += "{\"children\":[";
        for (int c = 0; c < 9; c++)
            nodes += std::string(c ? "," : "") + std::to_string(level + 1);
        nodes += "]},";
    }
    // This is node 5, the number the children of level 4 refer to; with another count of levels it
    // still comes right after the last of them.
    nodes += "{\"mesh\":0}";
    return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" + std::to_string(data.size()) +
           ",\"uri\":\"data:application/octet-stream;base64," + base64(data) +
           "\"}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36},{\"buffer\":0,\"byteOffset\":36,\"byteLength\":3000}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"},"
           "{\"bufferView\":1,\"componentType\":5121,\"count\":3000,\"type\":\"SCALAR\"}],"
           "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
           "\"nodes\":[" + nodes + "],\"scenes\":[{\"nodes\":[0]}],\"scene\":0}";
}

// A glTF of one triangle in tri.bin with `images` images that all name one file.
std::string gltf_images(int images, const std::string& image)
{
    // The texture takes the last image, at images - 1, so at least one image must be asked for.
    std::string list;
    for (int i = 0; i < images; i++)
        list += std::string(i ? "," : "") + "{\"uri\":\"" + image + "\"}";
    return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":36,\"uri\":\"tri.bin\"}],"
           "\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}],"
           "\"images\":[" + list + "],\"textures\":[{\"source\":" + std::to_string(images - 1) + "}],"
           "\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}],"
           "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"material\":0}]}]}";
}

// A glTF of one triangle in tri.bin with `buffers` buffers named `name` under as many spellings.
std::string gltf_buffers(int buffers, const std::string& name, size_t bytes)
{
    // Buffer 0 alone carries the triangle. The others are named but no buffer view uses them, so
    // what the case measures is the cost of naming files.
    std::string list = "{\"byteLength\":36,\"uri\":\"tri.bin\"}";
    std::string spelling = name;
    // Each round puts another "./" in front: big.bin, ./big.bin, ././big.bin. The strings differ
    // though the file is the same, so comparing names as text does not find the repeats.
    for (int i = 0; i < buffers; i++, spelling = "./" + spelling)
        list += ",{\"byteLength\":" + std::to_string(bytes) + ",\"uri\":\"" + spelling + "\"}";
    return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[" + list + "],"
           "\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}],"
           "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}]}";
}

// One face of 254 corners that winds in as a spiral band, as OBJ vertices and the face.
std::string spiral_obj(int copies)
{
    std::string v, f = "f";
    // Side 0 runs outward along the inner edge and side 1 comes back along the outer one, hence
    // the 126 - k, so the outline closes round the band without crossing itself. The angle t
    // reaches 126 * 0.15 = 18.9, about three turns. The radius grows by about 50 a turn and the
    // band is 4 wide, so neighbouring turns stay apart.
    for (int side = 0; side < 2; side++)
        for (int k = 0; k < 127; k++) {
            int i = side == 0 ? k : 126 - k;
            double t = i * 0.15, r = (side == 0 ? 10 : 14) + t * 8;
            v += "v " + std::to_string(r * std::cos(t)) + " 0 " + std::to_string(r * std::sin(t)) + "\n";
        }
    // The face names the 254 vertices in the order they were written, counted from 1 as OBJ does.
    // The vertices are written once; the face line is what gets copied.
    for (int i = 1; i <= 254; i++) {
        f.push_back(' ');
        f.append(std::to_string(i));
    }
    f.push_back('\n');
    return v + repeated(f, static_cast<size_t>(copies));
}

// A bumpy grid of n x n quads, its faces listed `times` times.
std::string grid_obj(int n, int times)
{
    // Writes (n + 1) x (n + 1) vertices row by row, then the n x n faces as one block that is
    // repeated whole, so a face and its copy name the same corners in the same order. With n = 40
    // and times = 2 that leaves 1600 repeats to drop.
    std::string v, f;
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++)
            v += "v " + std::to_string(x) + " " + std::to_string(y) + " " +
                 std::to_string(3 * std::sin(x / 5.0) * std::cos(y / 7.0)) + "\n";
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            // The quad's first corner, counted from 1. For n = 40 at x = 0, y = 1 it is 42, and
            // the face is 42 43 84 83, since the next row starts n + 1 = 41 further on.
            int a = y * (n + 1) + x + 1;
            f += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n + 2) + " " +
                 std::to_string(a + n + 1) + "\n";
        }
    return v + repeated(f, static_cast<size_t>(times));
}

// What one run of the child left behind. The time is elapsed time and the memory is the peak
// resident size, not the address space.
struct Outcome {
    int status = -1;  // exit status, or -signal
    std::string err;
    double seconds = 0;
    size_t peak_bytes = 0;
};

// Runs v10 with argv in folder, within `memory` bytes of address space (the
// plain build) and `seconds` of processor time.
Outcome run_limited(const std::vector<std::string>& argv, const fs::path& folder, size_t memory, double seconds)
{
    fs::path err_file = folder / ".stderr";
    // Taken before the fork, so the elapsed time includes starting the program as well as its own
    // work.
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        // The child must leave through execv or _exit. Returning from here would carry on with the
        // remaining tests in a second process. No case expects status 127, so a failed start shows
        // up as a failed check.
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        // Standard error goes to a file and not a pipe: the parent reads it after the child has
        // ended, and a child that filled a pipe would wait for a reader that is itself waiting in
        // wait4.
        int fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDIN_FILENO);
        // RLIMIT_CPU counts whole seconds, so the budget is rounded up. Limits set here outlive
        // execv and so bind the program itself; running over ends it by a signal, which the
        // outcome shows as a negative status.
        rlim_t cpu = static_cast<rlim_t>(std::ceil(seconds));
        rlimit time_limit{cpu, cpu};
        setrlimit(RLIMIT_CPU, &time_limit);
        if (!SANITIZED) {
            rlimit space{memory, memory};
            setrlimit(RLIMIT_AS, &space);
        }
        // execv wants a null-terminated array of non-const pointers. It does not search PATH, and
        // the working directory has already changed, so a relative program path would be looked up
        // from the model's folder.
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    Outcome o;
    int status = 0;
    // wait4 gives the usage of this one child. The peak over all ended children would keep the
    // largest value so far and blame a small case for an earlier large one.
    rusage usage{};
    wait4(child, &status, 0, &usage);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An exit with 1 gives 1, and a child ended by signal 9 gives -9, so a crash or an exceeded
    // limit cannot pass for a refusal.
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    // Linux reports ru_maxrss in KiB.
    o.peak_bytes = static_cast<size_t>(usage.ru_maxrss) * 1024;
    o.err = test::read_file(err_file.string());
    fs::remove(err_file);
    return o;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". The part must not be empty.
size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// One row of the table. The seconds limit the child's processor time and are checked again against
// the elapsed time. The mib are checked against the peak resident size, while the address space is
// limited 256 MiB higher.
struct Hostile {
    const char* what;
    std::string file;                                   // the model, in the folder
    std::function<void(const fs::path&)> make;          // writes the model and what it names
    int status;                                         // 0 imported, 1 refused
    std::vector<std::string> says;                      // each on standard error
    double seconds;                                     // budget of time
    size_t mib;                                         // budget of memory (peak resident)
    std::function<void(const std::string& err)> check;  // more to check, or null
};

void write(const fs::path& folder, const std::string& name, const std::string& bytes)
{
    test::write_file((folder / name).string(), bytes);
}

// Each case gets a fresh folder, writes its model there and runs the program on it. The promises
// common to all cases are checked first, then the row's own strings and its extra check, and last
// the budgets.
TEST(HostileModels, AreRefusedOrImportedWithinTheirBudgets)
{
    // The makers capture this and deep_gltf by reference and run later, in the loop, so both must
    // live as long as the table.
    const std::string tri = float_bytes({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const int deep = 20000;
    const std::string deep_gltf =
        "{\"asset\":{\"version\":\"2.0\"},\"extras\":" + std::string(deep, '[') + std::string(deep, ']') + "}";
    const Hostile cases[] = {
        {"extras nested 20000 deep", "deep.gltf", [&](const fs::path& d) { write(d, "deep.gltf", deep_gltf); }, 1,
         {"nests deeper than 128 levels"}, 2, 64, nullptr},
        {"glTF 1.0", "old.gltf",
         [](const fs::path& d) { write(d, "old.gltf", "{\"asset\":{\"version\":\"1.0\"},\"meshes\":{}}"); }, 1,
         {"glTF 1.0: the file cannot be read"}, 2, 64, nullptr},
        {"glTF 1.0 without a version, by its named collections", "named.gltf",
         [](const fs::path& d) { write(d, "named.gltf", "{\"meshes\":{\"m\":{\"primitives\":[]}},\"accessors\":{}}"); },
         1, {"glTF 1.0: the file cannot be read"}, 2, 64, nullptr},
        {"unknown required extension", "fancy.gltf",
         [](const fs::path& d) {
             write(d, "fancy.gltf", "{\"asset\":{\"version\":\"2.0\"},\"extensionsRequired\":[\"EXT_fancy\"]}");
         },
         1, {"needs the glTF extension EXT_fancy"}, 2, 64, nullptr},
        {"Draco, refused before the parser fails on it", "draco.gltf",
         [](const fs::path& d) {
             write(d, "draco.gltf",
                   "{\"asset\":{\"version\":\"2.0\"},\"extensionsRequired\":[\"KHR_draco_mesh_compression\"],"
                   "\"accessors\":[{\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}],"
                   "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}]}");
         },
         1, {"needs the glTF extension KHR_draco_mesh_compression"}, 2, 64, nullptr},
        {"SHORT indices", "short.gltf", [](const fs::path& d) { write(d, "short.gltf", gltf_indexed(5122, 2)); }, 1,
         {"indices are of type SHORT"}, 2, 64, nullptr},
        {"BYTE indices", "byte.gltf", [](const fs::path& d) { write(d, "byte.gltf", gltf_indexed(5120, 1)); }, 1,
         {"indices are of type BYTE"}, 2, 64, nullptr},
        {"one mesh used by 59049 nodes", "forest.gltf", [](const fs::path& d) { write(d, "forest.gltf", gltf_instanced()); },
         1, {"the scene has more than 1048576 triangles (16 a byte of the file and the files it names)"}, 3, 200,
         nullptr},
        {"empty POSITION", "empty.gltf",
         [](const fs::path& d) {
             write(d, "empty.gltf",
                   "{\"asset\":{\"version\":\"2.0\"},\"accessors\":[{\"componentType\":5126,\"count\":0,\"type\":\"VEC3\"}],"
                   "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}]}");
         },
         1, {"the model has no faces"}, 2, 64, nullptr},
        {"16 MiB library of newmtl lines under 20 spellings", "mtl.obj",
         [](const fs::path& d) {
             // The lines stop within 64 bytes of 16 MiB. The last one is far shorter than 64
             // bytes, so the library comes close to that size without passing it.
             std::string lines;
             for (int i = 0; lines.size() < 16 * MIB - 64; i++)
                 lines += "newmtl m" + std::to_string(i) + "\n";
             write(d, "huge.mtl", lines);
             std::string obj;
             // Twenty mtllib lines reach the one file through ever longer "./" prefixes. The check
             // wants the word skipped exactly once, so the spellings have to be recognised as a
             // single library.
             for (int k = 0; k < 20; k++)
                 obj += "mtllib " + repeated("./", static_cast<size_t>(k)) + "huge.mtl\n";
             write(d, "mtl.obj", obj + TRIANGLE_OBJ);
         },
         0, {"material library \"huge.mtl\" skipped: the model's libraries hold more than 4096 materials"}, 3, 160,
         [](const std::string& err) { EXPECT_EQ(count_of(err, "skipped"), 1u) << err; }},
        {"200000 lines naming one missing library", "missing.obj",
         [](const fs::path& d) { write(d, "missing.obj", repeated("mtllib nothere.mtl\n", 200000) + TRIANGLE_OBJ); },
         0, {"material library \"nothere.mtl\" skipped: it does not exist"}, 3, 160,
         [](const std::string& err) { EXPECT_EQ(count_of(err, "nothere"), 1u) << err; }},
        {"buffers naming one large file past the budget", "buffers.gltf",
         [&](const fs::path& d) {
             write(d, "tri.bin", tri);
             write(d, "big.bin", "");
             // Growing an empty file writes no data, so on a file system with sparse files the 100
             // MiB cost next to no disk. Three namings come to 300 MiB, over the limit of 256,
             // where two would stay under it.
             fs::resize_file(d / "big.bin", 100 * MIB);
             write(d, "buffers.gltf", gltf_buffers(3, "big.bin", 100 * MIB));
         },
         1, {"the files the model names come to more than 256 MiB"}, 5, 600, nullptr},
        {"200 images naming one large PNG", "images.gltf",
         [&](const fs::path& d) {
             write(d, "tri.bin", tri);
             // One byte a pixel makes 4 MiB. Keeping a decoded copy for each of the 200 images
             // would take at least 800 MiB, so the 200 MiB budget holds only if the file is not
             // kept once per image.
             std::vector<uint8_t> pixels(size_t{2048} * 2048, 1);
             uint8_t dac[256][3] = {};
             dac[1][0] = 63;
             std::string error;
             ASSERT_TRUE(write_indexed_png((d / "big.png").string(), pixels.data(), 2048, 2048, dac, error)) << error;
             write(d, "images.gltf", gltf_images(200, "big.png"));
         },
         0, {"wrote out.v10: 3 vertices, 1 polygon"}, 4, 200, nullptr},
        {"300000 copies of one face", "copies.obj",
         [](const fs::path& d) { write(d, "copies.obj", "v 0 0 0\nv 10 0 0\nv 0 10 0\n" + repeated("f 1 2 3\n", 300000)); },
         0, {"299999 faces dropped that repeat others exactly", "wrote out.v10: 3 vertices, 1 polygon"}, 4, 200, nullptr},
        {"a spiral face repeated 2000 times", "spiral.obj", [](const fs::path& d) { write(d, "spiral.obj", spiral_obj(2000)); },
         0, {"1999 faces dropped that repeat others exactly"}, 4, 200, nullptr},
        {"every face of a grid listed twice", "grid.obj", [](const fs::path& d) { write(d, "grid.obj", grid_obj(40, 2)); },
         0, {"1600 faces dropped that repeat others exactly", "the surface moved by up to 0.1"}, 4, 200, nullptr},
        {"OBJ after a UTF-8 mark", "bom.obj", [](const fs::path& d) { write(d, "bom.obj", "\xEF\xBB\xBF" + TRIANGLE_OBJ); },
         0, {"wrote out.v10: 3 vertices, 1 polygon"}, 2, 64, nullptr},
        {"ASCII STL after a UTF-8 mark", "bom.stl",
         [](const fs::path& d) {
             // A \x escape takes in as many hex digits as follow it. The s of solid is not one, so
             // the mark ends where it should.
             write(d, "bom.stl",
                   "\xEF\xBB\xBFsolid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                   "endloop\nendfacet\nendsolid\n");
         },
         0, {"wrote out.v10: 3 vertices, 1 polygon"}, 2, 64, nullptr},
        {"UTF-16 OBJ", "wide.obj",
         [](const fs::path& d) {
             // FF FE is the little-endian UTF-16 mark. Each ASCII character then becomes its own
             // byte followed by a zero byte.
             std::string wide = "\xFF\xFE";
             for (char c : TRIANGLE_OBJ) {
                 wide.push_back(c);
                 wide.push_back('\0');
             }
             write(d, "wide.obj", wide);
         },
         1, {"the file is UTF-16 text"}, 2, 64, nullptr},
        {"a model of denormal size", "tiny.obj",
         [](const fs::path& d) { write(d, "tiny.obj", "v 0 0 0\nv 1e-310 0 0\nv 0 1e-310 0\nf 1 2 3\n"); }, 1,
         {"the model is too small to scale"}, 2, 64,
         [](const std::string& err) { EXPECT_EQ(err.find("--scale"), std::string::npos) << err; }},
        {"PLY vertices numbered from 0 in the import's messages too", "far.ply",
         [](const fs::path& d) {
             // The huge coordinate belongs to the last of three vertices, so a message that
             // counted from 1 would call it vertex 3 and fail the case.
             write(d, "far.ply",
                   "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                   "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 1e30\n3 0 1 2\n");
         },
         1, {"vertex 2 has the coordinate 1e+30"}, 2, 64, nullptr},
        {"a name that would drive the terminal", "evil\x1b]0;pwned\a.obj",
         [](const fs::path& d) { write(d, "evil\x1b]0;pwned\a.obj", "v 0 0 0\n"); }, 1,
         {"evil\\x1B]0;pwned\\x07.obj: the model has no faces"}, 2, 64,
         [](const std::string& err) { EXPECT_EQ(err.find_first_of("\x1b\a"), std::string::npos) << err; }},
    };
    double slower = SANITIZED ? SANITIZED_SLOWER : 1;
    for (const Hostile& k : cases) {
        SCOPED_TRACE(k.what);
        fs::path folder = test::make_temp_dir();
        k.make(folder);
        // Address space: the budget and room for the program and its libraries.
        Outcome o = run_limited({V10_BINARY, "import", k.file, "-o", "out.v10"}, folder, (k.mib + 256) * MIB,
                                k.seconds * slower);
        EXPECT_EQ(o.status, k.status) << o.err;
        // rfind from position 0 can match at the very start alone, so this demands the prefix and
        // not just its presence somewhere.
        EXPECT_EQ(o.err.rfind("v10 import: ", 0), 0u) << o.err;
        for (const std::string& s : k.says)
            EXPECT_NE(o.err.find(s), std::string::npos) << o.err;
        // A refusal is one line, counted by its newline, and must leave no output file behind. An
        // import may print several lines, so its count is not checked.
        if (k.status == 1) {
            EXPECT_EQ(count_of(o.err, "\n"), 1u) << o.err;
            EXPECT_NE(o.err.find("; nothing written\n"), std::string::npos) << o.err;
            EXPECT_FALSE(fs::exists(folder / "out.v10"));
        } else {
            EXPECT_TRUE(fs::exists(folder / "out.v10"));
        }
        if (k.check)
            k.check(o.err);
        // Elapsed time also catches a child that sleeps or waits, which the processor limit would
        // let run on.
        EXPECT_LT(o.seconds, k.seconds * slower);
        // The sanitizers' own memory would count in the peak, so the budget is checked in the
        // plain build alone.
        if (!SANITIZED) {
            EXPECT_LT(o.peak_bytes, k.mib * MIB);
        }
        fs::remove_all(folder);
    }
}

}  // namespace
