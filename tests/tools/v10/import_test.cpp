// v10 import and from-obj: what the command says of a simplification, its
// limits and options, and each format's bad files refused with nothing
// written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/tools/import/import_models.h"
#include "tests/tools/model_support.h"
#include "tools/model/model.h"

namespace {

using import_test::Form;

// The limit asked for is checked on the file read back, not on what the tool reports.
TEST(ImportCommand, SaysWhatTheSimplificationDidAndKeepsToTheLimitsAskedFor)
{
    std::string folder = test::make_temp_dir();
    std::string obj = import_test::write_model(import_test::sphere(), Form::obj, folder, "sphere");
    test::RunResult r = model_test::v10({"import", obj, "-o", "sphere.v10", "--max-polygons", "300"}, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    Model m;
    std::string error;
    ASSERT_TRUE(read_v10_file(folder + "/sphere.v10", m, error)) << error;
    EXPECT_LE(m.polygons.size(), 300u);
    // The input counts are fixed by the sphere, a closed surface: 19880 / 2 + 2 = 9942 vertices.
    // The output counts come from the file just read, so the message must agree with what was
    // really written.
    std::string said = "simplified 9942 vertices and 19880 triangles to " + std::to_string(m.vertices.size()) +
                       " vertices and " + std::to_string(m.polygons.size()) + " polygons; the surface moved by up to ";
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("% of the model's size"), std::string::npos) << r.err;
}

// Both commands must refuse the same sphere in the same words. They share one folder and output
// name, so a file written by either would be caught.
TEST(ImportCommand, NoSimplifyNamesEveryLimitOverInOneMessage)
{
    std::string folder = test::make_temp_dir();
    std::string obj = import_test::write_model(import_test::sphere(), Form::obj, folder, "sphere");
    for (const char* command : {"import", "from-obj"}) {
        SCOPED_TRACE(command);
        test::RunResult r = model_test::v10({command, obj, "-o", "sphere.v10", "--no-simplify"}, folder);
        EXPECT_EQ(r.status, 1);
        int vertices = 0, polygons = 0;
        size_t at = r.err.find("the model has ");
        ASSERT_NE(at, std::string::npos) << r.err;
        // sscanf counts only the two conversions, so it returns 2 even if the words after the
        // second number differ. The search further down checks those words, together with both
        // limits.
        ASSERT_EQ(std::sscanf(r.err.c_str() + at, "the model has %d vertices and %d polygons after splitting", &vertices,
                              &polygons),
                  2)
            << r.err;
        // Lower bounds are enough here: the sphere starts with 9942 vertices and 19880 triangles,
        // and the message counts them after splitting.
        EXPECT_GT(vertices, 9000);
        EXPECT_GT(polygons, 19000);
        EXPECT_NE(r.err.find("polygons after splitting, but the viewer takes at most 1000 vertices and 1000 polygons"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(folder + "/sphere.v10"));
    }
}

TEST(ImportCommand, ColorTakesOnlyTheShadingRamps)
{
    std::string folder = test::make_temp_dir();
    test::write_file(folder + "/t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // 0 and 16 lie just outside the range on either side. A bad option value ends with status 2,
    // where a bad model ends with 1.
    for (const char* bad : {"0", "16", "255", "-1", "x"}) {
        SCOPED_TRACE(bad);
        test::RunResult r = model_test::v10({"import", "t.obj", "-o", "t.v10", "--color", bad}, folder);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--color takes a ramp number from 1 to 15"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(folder + "/t.v10"));
    }
    // Both ends of the range are accepted, and going through from-obj shows that it takes the
    // option as import does.
    for (const char* good : {"1", "15"}) {
        test::RunResult r = model_test::v10({"from-obj", "t.obj", "-o", "t.v10", "--color", good}, folder);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

// One refused input: name labels the trace, file is the path below the test's folder, whose ending
// matches the format, and says is a piece of the expected error text.
struct BadFile {
    const char* name;
    const char* file;
    // A std::string with its own length, since the binary formats contain zero bytes that would
    // end a C string.
    std::string bytes;
    const char* says;
};

// Makes the 84 bytes that open a binary STL: 80 of header, then the triangle count with its low
// byte first, so 2 becomes 02 00 00 00. The count is written as given, whether or not that many
// triangles follow.
std::string binary_stl_header(uint32_t triangles)
{
    std::string s(80, ' ');
    for (int i = 0; i < 4; i++)
        s.push_back(static_cast<char>((triangles >> (8 * i)) & 0xFF));
    return s;
}

// Deliberately incomplete JSON: it stops after a comma, and the user adds "buffers" and the
// closing brace. The view's 36 bytes are three corners of three four-byte floats.
const char* const MINIMAL_GLTF_HEAD =
    "{\"asset\":{\"version\":\"2.0\"},\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
    "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}],"
    "\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],";

// The uri goes in unescaped, so it must hold no quotes or backslashes. The declared length stays
// 36 whatever the uri leads to.
std::string gltf_with_buffer(const std::string& uri)
{
    return std::string(MINIMAL_GLTF_HEAD) + "\"buffers\":[{\"byteLength\":36,\"uri\":\"" + uri + "\"}]}";
}

// Wraps JSON and binary data as a GLB. The 28 fixed bytes are the 12-byte file header and two
// 8-byte chunk headers, so JSON of 30 bytes, padded to 32, with 12 bytes of data gives a total of
// 72. Only the JSON is padded to a multiple of 4; bin must already have such a length, as the 0
// and 12 bytes used below do.
std::string glb_of(const std::string& json, const std::string& bin)
{
    auto u32 = [](uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; i++)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return s;
    };
    std::string j = json, b = bin;
    while (j.size() % 4)
        j += ' ';
    return "glTF" + u32(2) + u32(static_cast<uint32_t>(28 + j.size() + b.size())) + u32(static_cast<uint32_t>(j.size())) +
           "JSON" + j + u32(static_cast<uint32_t>(b.size())) + std::string("BIN\0", 4) + b;
}

TEST(ImportCommand, RefusesEachFormatsBadFilesAndWritesNothing)
{
    std::string folder = test::make_temp_dir();
    std::string outside = test::make_temp_dir();
    std::string triangle = import_test::float_bytes({0, 0, 0, 1, 0, 0, 0, 0, 1});
    // The file outside holds a good triangle, so that its place and not its contents is the reason
    // for refusal.
    test::write_file(outside + "/secret.bin", triangle);
    test::write_file(folder + "/tri.bin", triangle);
    std::filesystem::create_directories(folder + "/sub");
    // Climbs out of folder and down into outside, which relies on both temporary folders having
    // the same parent.
    std::string escape = "../" + std::filesystem::path(outside).filename().string() + "/secret.bin";
    // The fourth float is the x of the second corner; the other eight are finite.
    std::string nan_triangle = import_test::float_bytes({0, 0, 0, NAN, 0, 0, 0, 0, 1});
    std::string image_gltf = gltf_with_buffer("tri.bin");
    // Inserting before the last character, the closing brace, makes images a top-level key.
    // tri.bin exists, so the missing image is the only thing wrong.
    image_gltf.insert(image_gltf.size() - 1, ",\"images\":[{\"uri\":\"missing.png\"}]");
    // The sizes are chosen to break at a known point. A binary STL triangle takes 50 bytes, so 60
    // bytes after a count of 2 hold one whole triangle and part of the next. The NaN triangle is
    // made up to 50 by 12 bytes before its corners and 2 after. The short PLY has 20 of its 36
    // bytes, and the last GLB has 12, one corner of the three its accessor claims.
    const BadFile cases[] = {
        {"OBJ coordinate not a number", "bad.obj", "v 0 0 0\nv 1 0 0\nv nan 0 0\nf 1 2 3\n", "line 3: \"v nan 0 0\""},
        {"OBJ without faces", "bad.obj", "v 0 0 0\nv 1 0 0\n", "no faces"},
        {"binary STL cut short", "bad.stl", binary_stl_header(2) + std::string(60, '\0'), "ends after 1"},
        {"binary STL without faces", "bad.stl", binary_stl_header(0), "no faces"},
        {"binary STL with a NaN corner", "bad.stl", binary_stl_header(1) + std::string(12, '\0') + nan_triangle + std::string(2, '\0'),
         "triangle 1 has a corner that is not a finite number"},
        {"ASCII STL without endloop", "bad.stl",
         "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendfacet\nendsolid\n",
         "line 7: expected \"vertex\" or \"endloop\""},
        {"ASCII STL with inf", "bad.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex inf 0 0\n", "line 4: \"inf\""},
        {"PLY without end_header", "bad.ply", "ply\nformat ascii 1.0\nelement vertex 3\n", "no \"end_header\""},
        {"PLY cut short", "bad.ply",
         "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "end_header\n" + triangle.substr(0, 20),
         "more than the 20 bytes"},
        {"PLY index out of range", "bad.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n",
         "names vertex 7"},
        {"PLY NaN coordinate", "bad.ply",
         "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\nend_header\n"
         "nan 0 0\n",
         "\"nan\" is not a finite number"},
        {"PLY without faces", "bad.ply",
         "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\nend_header\n"
         "0 0 0\n",
         "no faces"},
        {"glTF not JSON", "bad.gltf", "{\"asset\": ", "cannot be read"},
        {"glTF buffer missing", "bad.gltf", gltf_with_buffer("missing.bin"), "\"missing.bin\": it does not exist"},
        {"glTF buffer outside its folder", "bad.gltf", gltf_with_buffer(escape), "lies outside the model's folder"},
        {"glTF buffer by absolute path", "bad.gltf", gltf_with_buffer(outside + "/secret.bin"), "an absolute path"},
        // tri.bin lies in the current folder, not in the model's own.
        {"glTF buffer beside the caller, not the model", "sub/bad.gltf", gltf_with_buffer("tri.bin"),
         "\"tri.bin\": it does not exist"},
        {"glTF image missing", "bad.gltf", image_gltf, "\"missing.png\": it does not exist"},
        {"glTF NaN position", "bad.gltf", gltf_with_buffer("data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAADAfwAAAAAAAAAAAAAAAAAAAAAAAIA/"),
         "not a finite number"},
        {"glTF without faces", "bad.gltf", "{\"asset\":{\"version\":\"2.0\"}}", "no faces"},
        {"GLB cut short", "bad.glb", glb_of(gltf_with_buffer("tri.bin"), "").substr(0, 30), "cannot be read"},
        {"GLB accessor past its buffer", "bad.glb",
         glb_of(std::string(MINIMAL_GLTF_HEAD) + "\"buffers\":[{\"byteLength\":12}]}", triangle.substr(0, 12)),
         "POSITION (accessor 0) runs past the end of its buffer"},
    };
    for (const BadFile& k : cases) {
        SCOPED_TRACE(k.name);
        // Cases for one format reuse the same file name, each overwriting the one before.
        test::write_file(folder + "/" + k.file, k.bytes);
        test::RunResult r = model_test::v10({"import", k.file, "-o", "out.v10"}, folder);
        EXPECT_EQ(r.status, 1);
        // rfind from position 0 can match only at the start, so the message must open with the
        // command and the file name as it was given.
        EXPECT_EQ(r.err.rfind(std::string("v10 import: ") + k.file + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(k.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        // The output name is the same for each case, so a file written by mistake would also fail
        // the cases after it.
        EXPECT_FALSE(std::filesystem::exists(folder + "/out.v10"));
    }
}

}  // namespace
