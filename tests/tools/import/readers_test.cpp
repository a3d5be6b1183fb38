// What older and CAD exporters write: OBJ faces of hundreds of vertices,
// PLY headers with lines of their own, vertex colours in OBJ and glTF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/test_support.h"
#include "tests/tools/import/import_models.h"
#include "tests/tools/model_support.h"
#include "tools/import/formats.h"
#include "tools/import/obj_read.h"

namespace {

// Far more corners than the 20 a model polygon may have, and more than a one-byte count can hold.
constexpr int DISC_POINTS = 300;
constexpr double RADIUS = 1;

// The disc is written in the z = 0 plane, so with z up it lies flat and faces upward. The other
// options keep their defaults.
ImportOptions z_up()
{
    ImportOptions o;
    o.z_up = true;
    return o;
}

bool import_bytes(const std::string& bytes, ModelFormat format, const ImportOptions& options, ImportedModel& out,
                  std::string& error)
{
    return import_model_bytes(bytes, format, options, out, error);
}

// Both the OBJ and the PLY writer take their points from here, so the two texts carry the same
// digits. Rounding them differently could make the byte comparison of the two models fail.
std::string disc_point(int i)
{
    double a = 2 * model_test::PI * i / DISC_POINTS;
    char text[80];
    std::snprintf(text, sizeof text, "%.6f %.6f 0", RADIUS * std::cos(a), RADIUS * std::sin(a));
    return text;
}

// A cylinder cap as CAD tools write it: one face of DISC_POINTS vertices,
// faced up, with relative (negative) vertex numbers in the OBJ.
std::string disc_obj(bool relative)
{
    // Relative numbers run from -300 for the first point to -1 for the last, which is right only
    // because the face directly follows its vertices. The absolute form runs from 1 to 300 and
    // adds a normal number to each corner, without any vn line in the text, and must import all
    // the same.
    std::string s;
    for (int i = 0; i < DISC_POINTS; i++)
        s += "v " + disc_point(i) + "\n";
    s += "usemtl red\nf";
    for (int i = 0; i < DISC_POINTS; i++)
        s.append(" ").append(relative ? std::to_string(i - DISC_POINTS) : std::to_string(i + 1)).append(relative ? "" : "//1");
    return s + "\n";
}

std::string disc_ply(const std::string& extra_header)
{
    std::string s = "ply\nformat ascii 1.0\n" + extra_header + "element vertex " + std::to_string(DISC_POINTS) +
                    "\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
                    "property list ushort int vertex_indices\nend_header\n";
    for (int i = 0; i < DISC_POINTS; i++)
        s += disc_point(i) + "\n";
    s += std::to_string(DISC_POINTS);
    for (int i = 0; i < DISC_POINTS; i++)
        s.append(" ").append(std::to_string(i));
    return s + "\n";
}

TEST(LongObjFaces, ImportAsTheSameShapeAsTheirPlyTwin)
{
    ImportedModel ply, obj;
    std::string error;
    // The PLY model is made once and serves as the reference for both ways of numbering the OBJ
    // face.
    ASSERT_TRUE(import_bytes(disc_ply(""), ModelFormat::ply, z_up(), ply, error)) << error;
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative vertex numbers" : "absolute vertex numbers");
        ASSERT_TRUE(import_obj_text(disc_obj(relative), z_up(), obj, error)) << error;
        EXPECT_TRUE(model_test::encode(obj.model) == model_test::encode(ply.model));
        EXPECT_GT(obj.model.polygons.size(), 1u) << "a 300-gon is cut into pieces of at most 20";
    }
    // Faces before and after the long one keep their places.
    ImportOptions exact = z_up();
    // A fixed scale and a kept origin turn z = 1 into 100 and z = 2 into 200, so the short faces
    // can be told apart by height.
    exact.scale = 100;
    exact.keep_origin = true;
    ASSERT_TRUE(import_bytes(disc_ply(""), ModelFormat::ply, exact, ply, error)) << error;
    std::string obj_text = "v 0 0 1\nv 1 0 1\nv 0 1 1\nf -3 -2 -1\n" + disc_obj(false) + "v 0 0 2\nf 1 2 -1\n";
    ASSERT_TRUE(import_obj_text(obj_text, exact, obj, error)) << error;
    // The two short triangles add one polygon each to the pieces of the long face.
    ASSERT_EQ(obj.model.polygons.size(), ply.model.polygons.size() + 2);
    // Gives the greatest height among a polygon's corners, and never less than 0, where the search
    // starts. It reads obj when called, so it must run after the import above.
    auto top = [&](const ModelPolygon& p) {
        int z = 0;
        for (int v : p.index)
            z = std::max(z, obj.model.vertices[v][2]);
        return z;
    };
    // The first triangle lies wholly at z = 1. The last takes vertex -1, the one read just before
    // it, at z = 2; if the long face's pieces were put at either end, one of these heights would
    // differ.
    EXPECT_EQ(top(obj.model.polygons.front()), 100);
    EXPECT_EQ(top(obj.model.polygons.back()), 200);
}

TEST(PlyHeaders, FromOlderExportersImportWithOneWarning)
{
    ImportedModel plain, old_style;
    std::string error;
    // The model from a header without extra lines is the reference: skipping unknown lines must
    // not change the geometry.
    ASSERT_TRUE(import_bytes(disc_ply(""), ModelFormat::ply, z_up(), plain, error)) << error;
    ASSERT_TRUE(import_bytes(disc_ply("obj_info made by an old scanner\n"), ModelFormat::ply, z_up(), old_style, error))
        << error;
    EXPECT_TRUE(old_style.report.loader_warnings.empty()) << "obj_info is a comment";
    ASSERT_TRUE(import_bytes(disc_ply("Exported by Scanner 2.1\nunits mm\n"), ModelFormat::ply, z_up(), old_style,
                             error))
        << error;
    EXPECT_TRUE(model_test::encode(old_style.model) == model_test::encode(plain.model));
    // Two unknown lines share one warning that gives their count and quotes the first, so a header
    // full of them cannot flood the report.
    ASSERT_EQ(old_style.report.loader_warnings.size(), 1u);
    EXPECT_EQ(old_style.report.loader_warnings[0],
              "2 header lines are not PLY header lines and were skipped (the first: line 3 \"Exported by Scanner 2.1\")");
    // A malformed element or property line is still refused.
    EXPECT_FALSE(import_bytes(disc_ply("element vertex\n"), ModelFormat::ply, z_up(), old_style, error));
    EXPECT_NE(error.find("an element needs a name and a count"), std::string::npos) << error;
    // The command says it once.
    std::string folder = test::make_temp_dir();
    test::write_file(folder + "/old.ply", disc_ply("Exported by Scanner 2.1\n"));
    // The command runs inside the folder, so plain file names suffice. An unknown header line is a
    // warning on stderr and leaves the exit status at 0.
    test::RunResult r = model_test::v10({"import", "old.ply", "-o", "old.v10"}, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: header line 3 \"Exported by Scanner 2.1\" is not a PLY header line; skipped"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("; 1 warning)"), std::string::npos) << r.err;
}

// Ramp numbers that the pure colours below must be matched to.
constexpr int RED = 2, GREEN = 3, BLUE = 12;

TEST(VertexColours, OfObjGiveEachFaceTheRampOfItsMean)
{
    // Two triangles: one of red corners (0..1), one of blue corners; and
    // the same written 0..255, as some tools do.
    const char* faces = "f 1 2 3\nf 4 5 6\n";
    // The file does not say which range its colours use, so the reader has to tell from the
    // values. Taking 1 as one part in 255 would make the first variant almost black.
    for (const char* scale : {"1", "255"}) {
        SCOPED_TRACE(scale);
        std::string full = scale;
        // The usemtl line is there to show that vertex colours win over a material name.
        std::string obj = "v 0 0 0 " + full + " 0 0\nv 1 0 0 " + full + " 0 0\nv 0 1 0 " + full + " 0 0\n" +
                          "v 0 0 1 0 0 " + full + "\nv 1 0 1 0 0 " + full + "\nv 0 1 1 0 0 " + full + "\n" +
                          "usemtl grey\n" + faces;
        ImportedModel out;
        std::string error;
        ASSERT_TRUE(import_obj_text(obj, z_up(), out, error)) << error;
        ASSERT_EQ(out.model.polygons.size(), 2u);
        EXPECT_EQ(out.model.polygons[0].color, RED);
        EXPECT_EQ(out.model.polygons[1].color, BLUE);
    }
    // A face's colour is its corners' mean: two white corners and a black
    // one are a grey, not white.
    ImportedModel out;
    std::string error;
    ASSERT_TRUE(import_obj_text("v 0 0 0 1 1 1\nv 1 0 0 1 1 1\nv 0 1 0 0 0 0\nf 1 2 3\n", z_up(), out, error)) << error;
    // In bytes the mean is (255 + 255 + 0) / 3 = 170 for each channel.
    EXPECT_EQ(out.model.polygons[0].color, nearest_ramp(170, 170, 170));
    // Colours on only some vertices colour nothing.
    ASSERT_TRUE(import_obj_text("v 0 0 0 1 0 0\nv 1 0 0\nv 0 1 0 1 0 0\nf 1 2 3\n", z_up(), out, error)) << error;
    EXPECT_EQ(out.model.polygons[0].color, DEFAULT_IMPORT_RAMP);
}

TEST(VertexColours, OfGltfColor0TimesTheBaseColourGiveTheRamp)
{
    std::string folder = test::make_temp_dir();
    // Three points, then their colours: linear green floats (3 a vertex) or
    // white normalised bytes (4 a vertex).
    std::string floats = import_test::float_bytes({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0});
    // After 36 bytes of positions come 12 bytes of 0xFF, four for each of three vertices: opaque
    // white.
    std::string bytes = import_test::float_bytes({0, 0, 0, 1, 0, 0, 0, 1, 0}) +
                        std::string(12, '\xFF');
    test::write_file(folder + "/floats.bin", floats);
    test::write_file(folder + "/bytes.bin", bytes);
    // Builds a one-triangle glTF whose first view is the 36 bytes of positions and whose second is
    // the rest: 72 - 36 = 36 bytes for the floats, 48 - 36 = 12 for the bytes. The material text
    // is spliced in after the attributes, so it must be empty or begin with a comma.
    auto gltf = [](const std::string& bin, size_t size, const char* colour_accessor, const char* material) {
        return "{\"asset\":{\"version\":\"2.0\"},\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,"
               "\"COLOR_0\":1}" + std::string(material) + "}]}],\"materials\":[{\"pbrMetallicRoughness\":{"
               "\"baseColorFactor\":[1,0.05,0.05,1]}}],\"buffers\":[{\"byteLength\":" + std::to_string(size) +
               ",\"uri\":\"" + bin + "\"}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36},{\"buffer\":0,"
               "\"byteOffset\":36,\"byteLength\":" + std::to_string(size - 36) + "}],\"accessors\":[{\"bufferView\":0,"
               "\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}," + colour_accessor + "]}";
    };
    const char* float_colours = "{\"bufferView\":1,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}";
    // Component type 5121 is an unsigned byte and 5126 a float. Being normalized, a byte of 255
    // stands for 1.0.
    const char* byte_colours =
        "{\"bufferView\":1,\"componentType\":5121,\"normalized\":true,\"count\":3,\"type\":\"VEC4\"}";
    struct Case {
        std::string json;
        int ramp;
    };
    // The primitive in the first two cases names no material, so the vertex colours act alone. In
    // the third, white times (1, 0.05, 0.05) leaves the red factor.
    const Case cases[] = {
        {gltf("floats.bin", floats.size(), float_colours, ""), GREEN},
        {gltf("bytes.bin", bytes.size(), byte_colours, ""), nearest_ramp(255, 255, 255)},
        // White corners on a red material: red.
        {gltf("bytes.bin", bytes.size(), byte_colours, ",\"material\":0"), RED},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.json);
        ImportOptions options = z_up();
        // The JSON names its buffer by a relative uri, and this folder is what it is resolved
        // against.
        options.material_dir = folder + "/";
        ImportedModel out;
        std::string error;
        ASSERT_TRUE(import_bytes(k.json, ModelFormat::gltf, options, out, error)) << error;
        ASSERT_EQ(out.model.polygons.size(), 1u);
        EXPECT_EQ(out.model.polygons[0].color, k.ramp);
    }
    // A COLOR_0 that does not give each vertex a colour is refused.
    ImportOptions options = z_up();
    options.material_dir = folder + "/";
    ImportedModel out;
    std::string error;
    // Two colours for three positions. They fit in the buffer view, 24 bytes of 36, so the
    // mismatch in count is what gets refused.
    EXPECT_FALSE(import_bytes(gltf("floats.bin", floats.size(),
                                   "{\"bufferView\":1,\"componentType\":5126,\"count\":2,\"type\":\"VEC3\"}", ""),
                              ModelFormat::gltf, options, out, error));
    EXPECT_NE(error.find("COLOR_0 is not one colour"), std::string::npos) << error;
}

}  // namespace
