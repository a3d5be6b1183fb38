// v10 import of the formats read through assimp: a house made here and
// written as COLLADA (two nodes, two materials, one of them a texture),
// 3DS, AC3D and ASCII FBX keeps its outline, its colours and its fronts; a texture
// outside the model's folder and a file cut short are refused with
// nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "media/png.h"
#include "pipeline/pipeline.h"
#include "scene/tables.h"
#include "scene/trig.h"
#include "scene/v10.h"
#include "tests/test_support.h"
#include "tests/tools/import/import_models.h"
#include "tools/import/assimp_read.h"
#include "tools/model/safe_reads.h"
#include "tools/import/convert.h"
#include "tools/import/formats.h"
#include "tools/model/model.h"

namespace {

using import_test::TestMesh;
using import_test::View;
using import_test::five_views;
using import_test::load_scene;
using import_test::overlap;
using import_test::render_from;
using Vec3 = std::array<double, 3>;

// The least overlap accepted between the drawn picture and the plain outline; it applies to each
// view by itself, not to an average.
constexpr double MIN_OVERLAP = 0.95;
constexpr int WALLS = 0, ROOF = 1;
// Values expected in ModelPolygon::color after an import. write_red_texture multiplies RED by
// SHADE_LEVELS to get a palette index.
constexpr int BROWN = 8, RED = 2;

// File axes of a z-up and of a y-up file, as the import turns them back.
Vec3 z_up_file(const Vec3& p) { return {-p[0], -p[1], p[2]}; }
// Both maps are turns without a mirror (determinant 1), so a triangle keeps its winding and its
// front. (1, 2, 3) becomes (-1, -2, 3) in a z-up file and (-1, 3, 2) in a y-up one. Both are
// linear, so a shift can be turned by the same function as the points.
Vec3 y_up_file(const Vec3& p) { return {-p[0], p[2], p[1]}; }

// The triangles of one colour over their own points, in file axes.
struct Part {
    std::vector<Vec3> points;
    // Indices into this part's points, not into those of the TestMesh.
    std::vector<std::array<int, 3>> triangles;
};

// Picks the triangles of one colour and numbers their points afresh in order of first use, so that
// the part can stand in a file as an object of its own. Triangles (7, 9, 4) and (7, 4, 2) become
// (0, 1, 2) and (0, 2, 3), over four points.
Part part_of(const TestMesh& m, int colour, Vec3 (*to_file)(const Vec3&))
{
    Part part;
    std::map<int, int> index;
    for (size_t t = 0; t < m.triangles.size(); t++) {
        if (m.colour[t] != colour)
            continue;
        std::array<int, 3> tri;
        for (int k = 0; k < 3; k++) {
            // The size before the push is the index the new point will get. For a point already
            // seen, try_emplace changes nothing and returns the earlier entry, so shared corners
            // stay shared.
            auto [it, fresh] = index.try_emplace(m.triangles[t][k], static_cast<int>(part.points.size()));
            if (fresh)
                part.points.push_back(to_file(m.points[m.triangles[t][k]]));
            tri[k] = it->second;
        }
        part.triangles.push_back(tri);
    }
    return part;
}

std::string number(double v)
{
    char text[40];
    // 17 significant digits are enough for a double to survive the trip through text unchanged.
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string srgb_text(const std::array<uint8_t, 3>& c)
{
    // Bytes become fractions of 1: 51 is written as 0.2, 255 as 1.
    return number(c[0] / 255.0) + " " + number(c[1] / 255.0) + " " + number(c[2] / 255.0);
}

// The roof's node turns its points a quarter about z and lifts them: its
// geometry holds them untransformed.
constexpr Vec3 ROOF_SHIFT = {0.5, 0.25, 2};
// The inverse of the matrix that collada() writes; the two must change together, or the roof no
// longer sits on the walls. (1.5, 2.25, 3) becomes (2, -1, 1), and the matrix turns that back into
// (0.5 + 1, 0.25 + 2, 2 + 1).
Vec3 roof_local(const Vec3& p) { return {p[1] - ROOF_SHIFT[1], -(p[0] - ROOF_SHIFT[0]), p[2] - ROOF_SHIFT[2]}; }

// The ids of the inner elements are made from id (-a the numbers, -p the source, -v the vertices),
// so two geometries in one document do not clash. The material symbol "m" has to match the one
// that collada() binds in its nodes.
std::string dae_geometry(const std::string& id, const Part& part)
{
    std::string positions, indices;
    for (const Vec3& p : part.points)
        positions += number(p[0]) + " " + number(p[1]) + " " + number(p[2]) + " ";
    for (const auto& t : part.triangles)
        indices += std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + " ";
    std::string n = std::to_string(part.points.size());
    // The array's count is of single numbers, the accessor's of points: 4 points give 12 and 4.
    return "<geometry id=\"" + id + "\"><mesh><source id=\"" + id + "-p\"><float_array id=\"" + id + "-a\" count=\"" +
           std::to_string(3 * part.points.size()) + "\">" + positions +
           "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" + n +
           "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
           "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source><vertices id=\"" + id +
           "-v\"><input semantic=\"POSITION\" source=\"#" + id + "-p\"/></vertices><triangles material=\"m\" count=\"" +
           std::to_string(part.triangles.size()) + "\"><input semantic=\"VERTEX\" source=\"#" + id +
           "-v\" offset=\"0\"/><p>" + indices + "</p></triangles></mesh></geometry>\n";
}

// COLLADA, z up: the walls in one node with a diffuse colour, the roof in
// another, turned and lifted, whose colour is the texture `image`.
std::string collada(const TestMesh& m, const std::string& image)
{
    Part walls = part_of(m, WALLS, z_up_file), roof = part_of(m, ROOF, z_up_file);
    // Only the roof is stored untransformed; the walls' node has no matrix and their points are
    // already in place.
    for (Vec3& p : roof.points)
        p = roof_local(p);
    // Both geometries can use the symbol "m", because each instance binds it to a material of its
    // own.
    auto node = [](const char* id, const char* geometry, const char* material, const std::string& matrix) {
        return std::string("<node id=\"") + id + "\">" + matrix + "<instance_geometry url=\"#" + geometry +
               "\"><bind_material><technique_common><instance_material symbol=\"m\" target=\"#" + material +
               "\"/></technique_common></bind_material></instance_geometry></node>\n";
    };
    // COLLADA lists a matrix row by row, so the shift is the fourth number of each of the first
    // three rows. The upper left part takes (x, y) to (-y, x), the quarter turn.
    std::string matrix = "<matrix>0 -1 0 " + number(ROOF_SHIFT[0]) + " 1 0 0 " + number(ROOF_SHIFT[1]) + " 0 0 1 " +
                         number(ROOF_SHIFT[2]) + " 0 0 0 1</matrix>";
    // The roof's colour is reached through a chain of names: texture t2, its sampler, surface s,
    // image "tiles" and at last the file. The geometries carry positions but no texture
    // coordinates, which is why a texture of a single colour is used.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><up_axis>Z_UP</up_axis></asset>\n"
           "<library_images><image id=\"tiles\"><init_from>" + image + "</init_from></image></library_images>\n"
           "<library_effects>"
           "<effect id=\"walls-fx\"><profile_COMMON><technique sid=\"t\"><lambert><diffuse><color>" +
           srgb_text(m.colours[WALLS]) + " 1</color></diffuse></lambert></technique></profile_COMMON></effect>"
           "<effect id=\"roof-fx\"><profile_COMMON><newparam sid=\"s\"><surface type=\"2D\"><init_from>tiles"
           "</init_from></surface></newparam><newparam sid=\"t2\"><sampler2D><source>s</source></sampler2D></newparam>"
           "<technique sid=\"t\"><lambert><diffuse><texture texture=\"t2\" texcoord=\"uv\"/></diffuse></lambert>"
           "</technique></profile_COMMON></effect></library_effects>\n"
           "<library_materials><material id=\"walls-m\"><instance_effect url=\"#walls-fx\"/></material>"
           "<material id=\"roof-m\"><instance_effect url=\"#roof-fx\"/></material></library_materials>\n"
           "<library_geometries>" + dae_geometry("walls", walls) + dae_geometry("roof", roof) +
           "</library_geometries>\n<library_visual_scenes><visual_scene id=\"house\">" +
           node("walls-node", "walls", "walls-m", "") + node("roof-node", "roof", "roof-m", matrix) +
           "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#house\"/></scene>\n"
           "</COLLADA>\n";
}

void put16(std::string& s, unsigned v)
{
    // Low byte first; bits above the sixteenth are lost, so counts and indices have to stay below
    // 65536.
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The length field counts the chunk's own header, 2 bytes of id and 4 of length, as well as the
// body. A colour body of 3 bytes gives a length of 9, and a chunk that holds just that one gives
// 15. Children are therefore built first and passed in as the body.
std::string chunk(unsigned id, const std::string& body)
{
    std::string s;
    put16(s, id);
    put32(s, static_cast<uint32_t>(body.size() + 6));
    return s + body;
}

// 3DS, z up: a material and an object for the walls and for the roof.
std::string three_ds(const TestMesh& m)
{
    constexpr unsigned MAIN = 0x4D4D, EDITOR = 0x3D3D, MATERIAL = 0xAFFF, MATERIAL_NAME = 0xA000, DIFFUSE = 0xA020,
                       RGB24 = 0x0011, OBJECT = 0x4000, TRIANGLES = 0x4100, POINTS = 0x4110, FACES = 0x4120,
                       FACE_MATERIAL = 0x4130;
    const char* names[] = {"walls", "roof"};
    std::string editor;
    for (int c : {WALLS, ROOF}) {
        std::string rgb(m.colours[c].begin(), m.colours[c].end());
        // The closing zero is part of the name in the file. The faces refer to a material by this
        // name, so it must equal the one that starts `used` below.
        editor += chunk(MATERIAL, chunk(MATERIAL_NAME, std::string(names[c]) + '\0') + chunk(DIFFUSE, chunk(RGB24, rgb)));
    }
    for (int c : {WALLS, ROOF}) {
        Part part = part_of(m, c, z_up_file);
        // Each body opens with what its chunk needs first: points and faces with a count, `used`
        // with the material's name and then a count.
        std::string points, faces, used = std::string(names[c]) + '\0';
        put16(points, static_cast<unsigned>(part.points.size()));
        for (const Vec3& p : part.points)
            for (double v : p) {
                // The file holds 32-bit floats. Copying the bits into an integer lets put32 fix
                // the byte order whatever the host's is: 1.0 is 0x3F800000 and is written 00 00 80
                // 3F.
                float f = static_cast<float>(v);
                uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                put32(points, bits);
            }
        put16(faces, static_cast<unsigned>(part.triangles.size()));
        put16(used, static_cast<unsigned>(part.triangles.size()));
        for (size_t t = 0; t < part.triangles.size(); t++) {
            for (int k = 0; k < 3; k++)
                put16(faces, static_cast<unsigned>(part.triangles[t][k]));
            // Each face has a fourth word after its three corners, for flags; none are set.
            put16(faces, 0);
            // Lists every face of the object, since a part has one colour throughout.
            put16(used, static_cast<unsigned>(t));
        }
        // The material list is nested inside the faces chunk, behind the faces themselves, while
        // points and faces lie side by side in the triangles chunk. Object and material share a
        // name but are separate chunks.
        editor += chunk(OBJECT, std::string(names[c]) + '\0' +
                                    chunk(TRIANGLES, chunk(POINTS, points) + chunk(FACES, faces + chunk(FACE_MATERIAL, used))));
    }
    return chunk(MAIN, chunk(EDITOR, editor));
}

// AC3D, y up: a material and an object for each part, the roof's object
// moved by its "loc".
std::string ac3d(const TestMesh& m)
{
    // The shift in file axes: (0.5, 0.25, 2) becomes (-0.5, 2, 0.25).
    const Vec3 shift = y_up_file(ROOF_SHIFT);
    std::string s = "AC3Db\n";
    for (int c : {WALLS, ROOF})
        s += "MATERIAL \"m" + std::to_string(c) + "\" rgb " + srgb_text(m.colours[c]) +
             " amb 0.2 0.2 0.2 emis 0 0 0 spec 0 0 0 shi 0 trans 0\n";
    // The number of kids must match the two poly objects that the loop below writes.
    s += "OBJECT world\nkids 2\n";
    for (int c : {WALLS, ROOF}) {
        Part part = part_of(m, c, y_up_file);
        s += "OBJECT poly\nname \"part" + std::to_string(c) + "\"\n";
        if (c == ROOF)
            s += "loc " + number(shift[0]) + " " + number(shift[1]) + " " + number(shift[2]) + "\n";
        s += "numvert " + std::to_string(part.points.size()) + "\n";
        for (const Vec3& p : part.points) {
            // Takes away what "loc" adds again on reading, so the roof ends up where the mesh has
            // it. The walls have no "loc" and keep their points.
            Vec3 q = c == ROOF ? Vec3{p[0] - shift[0], p[1] - shift[1], p[2] - shift[2]} : p;
            s += number(q[0]) + " " + number(q[1]) + " " + number(q[2]) + "\n";
        }
        s += "numsurf " + std::to_string(part.triangles.size()) + "\n";
        // "mat" counts the MATERIAL lines from 0, which works because both loops go through the
        // parts in the same order. The two zeros behind each index are texture coordinates, unused
        // here.
        for (const auto& t : part.triangles)
            s += "SURF 0x10\nmat " + std::to_string(c) + "\nrefs 3\n" + std::to_string(t[0]) + " 0 0\n" +
                 std::to_string(t[1]) + " 0 0\n" + std::to_string(t[2]) + " 0 0\n";
        s += "kids 0\n";
    }
    return s;
}

// ASCII FBX 7.4, z up by its GlobalSettings: a model, a geometry and a
// material for each part, the roof's model moved by its translation.
std::string fbx(const TestMesh& m)
{
    // The shift in file axes: (0.5, 0.25, 2) becomes (-0.5, -0.25, 2).
    const Vec3 shift = z_up_file(ROOF_SHIFT);
    std::string objects, connections;
    for (int c : {WALLS, ROOF}) {
        Part part = part_of(m, c, z_up_file);
        // One digit for the part, put behind a digit for the kind of object: 1 geometry, 2 model,
        // 3 material. The walls are thus 10, 20 and 30, the roof 11, 21 and 31, and no two objects
        // share an id.
        std::string id = std::to_string(c), points, indices;
        for (const Vec3& p : part.points)
            for (int a = 0; a < 3; a++)
                points.append(points.empty() ? "" : ",").append(number(p[a] - (c == ROOF ? shift[a] : 0)));
        // The added 1 is needed because index 0 has no negative of its own: triangle (0, 1, 2) is
        // written 0,1,-3. The negative number is also what separates one polygon from the next.
        for (const auto& t : part.triangles)  // a polygon's last index is written as -(index + 1)
            indices.append(indices.empty() ? "" : ",")
                .append(std::to_string(t[0]))
                .append(",")
                .append(std::to_string(t[1]))
                .append(",")
                .append(std::to_string(-t[2] - 1));
        // The points above had this shift taken away, so both must use the same values.
        std::string translation = c == ROOF ? "P: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\"," +
                                                  number(shift[0]) + "," + number(shift[1]) + "," + number(shift[2]) + "\n"
                                            : "";
        const auto& rgb = m.colours[c];
        // The material layer says "AllSame" with index 0: the whole geometry uses the first
        // material connected to its model. The two array lengths count single numbers, three a
        // point and three a triangle.
        objects += "Geometry: 1" + id + ", \"Geometry::part" + id + "\", \"Mesh\" {\nVertices: *" +
                   std::to_string(3 * part.points.size()) + " {\na: " + points + "\n}\nPolygonVertexIndex: *" +
                   std::to_string(3 * part.triangles.size()) + " {\na: " + indices +
                   "\n}\nGeometryVersion: 124\nLayerElementMaterial: 0 {\nVersion: 101\nMappingInformationType: "
                   "\"AllSame\"\nReferenceInformationType: \"IndexToDirect\"\nMaterials: *1 {\na: 0\n}\n}\n"
                   "Layer: 0 {\nVersion: 100\nLayerElement: {\nType: \"LayerElementMaterial\"\nTypedIndex: 0\n}\n}\n}\n"
                   "Model: 2" + id + ", \"Model::part" + id + "\", \"Mesh\" {\nVersion: 232\nProperties70: {\n" +
                   translation + "}\n}\nMaterial: 3" + id + ", \"Material::m" + id +
                   "\", \"\" {\nVersion: 102\nShadingModel: \"lambert\"\nProperties70: {\nP: \"DiffuseColor\", "
                   "\"Color\", \"\", \"A\"," + number(rgb[0] / 255.0) + "," + number(rgb[1] / 255.0) + "," +
                   number(rgb[2] / 255.0) + "\n}\n}\n";
        // Each line names the child, then its parent: the model hangs under the root 0, and the
        // geometry and the material under the model. For the walls that is 20 to 0, 10 to 20 and
        // 30 to 20.
        connections += "C: \"OO\",2" + id + ",0\nC: \"OO\",1" + id + ",2" + id + "\nC: \"OO\",3" + id + ",2" + id + "\n";
    }
    return "; FBX 7.4.0 project file\nFBXHeaderExtension: {\nFBXHeaderVersion: 1003\nFBXVersion: 7400\n}\n"
           "GlobalSettings: {\nVersion: 1000\nProperties70: {\nP: \"UpAxis\", \"int\", \"Integer\", \"\",2\n"
           "P: \"UpAxisSign\", \"int\", \"Integer\", \"\",1\nP: \"FrontAxis\", \"int\", \"Integer\", \"\",1\n"
           "P: \"CoordAxis\", \"int\", \"Integer\", \"\",0\n}\n}\nObjects: {\n" +
           objects + "}\nConnections: {\n" + connections + "}\n";
}

// A texture all of the roof's red, for the COLLADA file.
void write_red_texture(const std::string& path)
{
    constexpr int SIDE = 4;
    std::vector<uint8_t> texels(SIDE * SIDE, static_cast<uint8_t>(SHADE_LEVELS * RED));
    std::string error;
    // ASSERT_TRUE returns from this function alone, which has to be void for that. After a failure
    // the caller goes on, with the test already marked as failed.
    ASSERT_TRUE(write_indexed_png(path, texels.data(), SIDE, SIDE, palette, error)) << error;
}

struct Written {
    // The name expected from assimp_format_of, and the one that the command's refusals begin with
    // after the file's name.
    const char* format;
    std::string file;
};

// The house in every form, in folder.
std::vector<Written> write_house(const TestMesh& house, const std::string& folder)
{
    // house.dae names the texture without a folder, so the picture has to lie beside it.
    write_red_texture(folder + "/tiles.png");
    test::write_file(folder + "/house.dae", collada(house, "tiles.png"));
    test::write_file(folder + "/house.3ds", three_ds(house));
    test::write_file(folder + "/house.ac", ac3d(house));
    test::write_file(folder + "/house.fbx", fbx(house));
    return {{"COLLADA", "house.dae"}, {"3DS", "house.3ds"}, {"AC3D", "house.ac"}, {"FBX", "house.fbx"}};
}

// Imports inside the test process instead of through the command, so a test can look at the model
// and the report, or compare them with what the command wrote. Returns false with error set if the
// file cannot be read.
bool import_path(const std::string& path, ImportedModel& out, std::string& error)
{
    std::string bytes;
    if (!read_regular_file(path, MAX_MODEL_BYTES, bytes, error))
        return false;
    ImportOptions options;
    // The folder that holds the model, where the texture of house.dae is found.
    options.material_dir = folder_of(path);
    return import_with_assimp(bytes, path, options, out, error);
}

struct Box {
    // Starts inside out, so the first vertex sets both bounds. For a model without vertices the
    // box stays that way, and its centre is not a number.
    Vec3 lo{HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    Vec3 centre() const { return {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2}; }
};

Box box_of(const Model& m)
{
    Box b;
    for (const auto& v : m.vertices)
        for (int a = 0; a < 3; a++) {
            b.lo[a] = std::min<double>(b.lo[a], v[a]);
            b.hi[a] = std::max<double>(b.hi[a], v[a]);
        }
    return b;
}

// Runs the command with folder as its current folder, so a test can give plain file names and look
// for the output there.
test::RunResult v10(const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> argv{V10_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run(argv, folder, {});
}

// Imports the same house from each format and judges it in three steps: the colours of its
// polygons, its outline from five cameras against the source mesh, and the direction of its
// fronts.
TEST(AssimpImport, KeepsTheOutlineTheColoursAndTheFrontsInEveryForm)
{
    std::string folder = test::make_temp_dir();
    TestMesh house = import_test::house(true);
    for (const Written& w : write_house(house, folder)) {
        SCOPED_TRACE(w.format);
        std::string path = folder + "/" + w.file, bytes, error;
        ASSERT_TRUE(read_regular_file(path, MAX_MODEL_BYTES, bytes, error));
        // None of the import's own readers may claim the file, as otherwise the test would not
        // exercise the path through assimp.
        EXPECT_EQ(detect_format(bytes, path), ModelFormat::unknown) << "read by a reader of its own";
        EXPECT_EQ(assimp_format_of(bytes, path), w.format);
        ImportedModel in;
        ASSERT_TRUE(import_path(path, in, error)) << error;
        const Model& m = in.model;
        std::map<int, int> ramps;
        for (const ModelPolygon& p : m.polygons)
            ramps[p.color]++;
        // The size has to be checked before the lookups that follow: operator[] adds a missing
        // colour with count 0 and would change it.
        EXPECT_EQ(ramps.size(), 2u);
        EXPECT_GT(ramps[BROWN], 0);
        EXPECT_GT(ramps[RED], 0);
        // The loop over polygon_table below reads global scene data, so the model must be loaded
        // before it.
        ASSERT_TRUE(load_scene(m));
        for (const View& v : five_views(m)) {
            SCOPED_TRACE("camera at " + std::to_string(v.x) + ", " + std::to_string(v.y) + " yaw " +
                         std::to_string(v.yaw));
            // The reference is drawn from the source mesh, not from the imported model, so a part
            // lost or misplaced in the import lowers the overlap.
            std::vector<uint8_t> plain = import_test::plain_outline(house, in.report, v);
            // Each view draws into the shared back_buffer, so the comparison has to come before
            // the next view.
            render_from(v);
            EXPECT_GE(overlap(plain, back_buffer), MIN_OVERLAP);
        }
        // The house is convex: every front faces away from its middle.
        Vec3 c = box_of(m).centre();
        int inward = 0;
        for (int i = 0; i < polygon_count; i++) {
            const Polygon& p = polygon_table[i];
            // Becomes the polygon's middle relative to the box's centre: each corner adds its
            // share v/n - c/n. Four corners at x = 10 with the centre at 4 add 4 * (2.5 - 1) = 6.
            Vec3 mid{0, 0, 0};
            for (int k = 0; k < p.count; k++)
                for (int a = 0; a < 3; a++)
                    mid[a] += m.vertices[p.index[k]][a] / static_cast<double>(p.count) - c[a] / p.count;
            // A positive dot product means that the normal points away from the centre. Zero
            // counts as inward too, so a polygon without a usable normal fails the test.
            inward += mid[0] * p.normal.x + mid[1] * p.normal.y + mid[2] * p.normal.z <= 0;
        }
        EXPECT_EQ(inward, 0) << "polygons whose front faces in";
    }
}

TEST(AssimpImport, TheCommandWritesWhatTheImportMakesAndListsTheFormats)
{
    std::string folder = test::make_temp_dir();
    TestMesh house = import_test::house(true);
    for (const Written& w : write_house(house, folder)) {
        SCOPED_TRACE(w.format);
        // Each format writes over the same out.v10, so the file has to be compared before the next
        // round.
        test::RunResult r = v10({"import", w.file, "-o", "out.v10"}, folder);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("v10 import: wrote out.v10: "), std::string::npos) << r.err;
        ImportedModel in;
        std::string error, written;
        ASSERT_TRUE(import_path(folder + "/" + w.file, in, error)) << error;
        ASSERT_TRUE(read_regular_file(folder + "/out.v10", MAX_MODEL_BYTES, written, error));
        // The bytes are compared inside EXPECT_TRUE so that a mismatch does not print two whole
        // binary files. Equality also needs the import to give the same result twice, once in the
        // command and once here.
        EXPECT_TRUE(written == v10_encode(in.model));
    }
    test::RunResult r = v10({"import", "--formats"}, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    // The newline in front and the space behind make each name match just at the start of a line
    // and as a whole; the very first line of the output does not count.
    for (const char* line : {"OBJ ", "glTF 2.0 ", "STL ", "PLY ", "COLLADA ", "FBX ", "3DS ", "AC3D ", "Blender ",
                             "LightWave ", "DirectX X ", "glTF 1.0 "})
        EXPECT_NE(r.out.find(std::string("\n") + line), std::string::npos) << line << " in\n" << r.out;
}

TEST(AssimpImport, RefusesAFileCutShortOrATextureOutsideTheFolderAndWritesNothing)
{
    std::string root = test::make_temp_dir();
    // The model lies one level down, so that "../outside" leads to a folder that really exists.
    std::string folder = root + "/model";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(root + "/outside");
    TestMesh house = import_test::house(true);
    // A valid texture, so the refusal must come from where it lies and not from its being missing
    // or broken.
    write_red_texture(root + "/outside/secret.png");
    struct Bad {
        const char* name;
        std::string file, bytes, says;
    };
    std::vector<Bad> cases = {
        {"COLLADA texture outside", "house.dae", collada(house, "../outside/secret.png"),
         "COLLADA: it names a file that is not read: \"../outside/secret.png\": it lies outside the model's folder"},
        {"COLLADA texture by absolute path", "house.dae", collada(house, root + "/outside/secret.png"),
         "an absolute path"},
        {"COLLADA texture missing", "house.dae", collada(house, "missing.png"), "\"missing.png\": it does not exist"},
    };
    for (const Written& w : write_house(house, folder)) {
        std::string whole;
        std::string error;
        ASSERT_TRUE(read_regular_file(folder + "/" + w.file, MAX_MODEL_BYTES, whole, error));
        // Half of a file that was just written whole. The message must still begin with the
        // format's name, so the cut file has to be recognised before it is refused.
        cases.push_back({w.format, w.file, whole.substr(0, whole.size() / 2), std::string(w.format) + ": "});
    }
    test::write_file(folder + "/not-a-model.xyz", "nothing a model reader knows\n");
    cases.push_back({"no format", "not-a-model.xyz", "nothing a model reader knows\n",
                     "not a model the import reads (v10 import --formats lists them)"});
    for (const Bad& k : cases) {
        SCOPED_TRACE(k.name);
        // Several cases share house.dae, so each one writes its own bytes just before its run.
        test::write_file(folder + "/" + k.file, k.bytes);
        test::RunResult r = v10({"import", k.file, "-o", "out.v10"}, folder);
        // No case may write out.v10, so nothing has to be deleted between them; a file left by one
        // case would fail the later ones too.
        EXPECT_FALSE(std::filesystem::exists(folder + "/out.v10"));
        EXPECT_EQ(r.status, 1);
        // rfind from position 0 finds the text only at the very start, so nothing may be printed
        // before the refusal.
        EXPECT_EQ(r.err.rfind("v10 import: " + k.file + ": ", 0), 0u) << r.err;
        // Exactly one newline: the refusal is a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(k.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("; nothing written"), std::string::npos) << r.err;
    }
}

}  // namespace

namespace {

// assimp sizes its tables by the counts a file gives; the read runs in a
// child process bounded in memory and time, so the command outlives a
// count of billions and refuses the file.
TEST(AssimpImport, ACountOfBillionsIsRefusedAndTheCommandLivesOn)
{
    std::string folder = test::make_temp_dir();
    // The surface claims 4000000000 corners, a count that still fits 32 unsigned bits, but lists
    // three.
    test::write_file(folder + "/big.ac",
                     "AC3Db\nMATERIAL \"m\" rgb 0.2 0.6 0.2 amb 0.2 0.2 0.2 emis 0 0 0 spec 0 0 0 shi 0 trans 0\n"
                     "OBJECT world\nkids 1\nOBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0x10\n"
                     "mat 0\nrefs 4000000000\n0 0 0\n1 0 0\n2 0 0\nkids 0\n");
    test::RunResult r = v10({"import", "big.ac", "-o", "big.v10"}, folder);
    // Status 1 is the command's own refusal. run() gives -1 for a program killed by a signal, so
    // this also shows that the command outlived its reader.
    EXPECT_EQ(r.status, 1);
    // (a sanitizer build has no memory bound: its reader dies and says so first)
    size_t last = r.err.rfind("v10 import: big.ac: AC3D: the ");
    ASSERT_NE(last, std::string::npos) << r.err;
    // The search starts at the last refusal, so the ending cannot be taken from text printed
    // before it.
    EXPECT_NE(r.err.find("; nothing written\n", last), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder + "/big.v10"));
}

}  // namespace

namespace {

// glTF 1.0 looks like glTF 2.0 from its first byte; its asset's version
// sends it to assimp, whose reader knows it.
TEST(AssimpImport, GltfOneIsReadThroughAssimp)
{
    std::string folder = test::make_temp_dir();
    // One triangle with its data inline: 36 bytes for three positions of 12 each, then 6 bytes for
    // three indices of 2 each. That makes 42; the last 2 of the 44 bytes belong to no view.
    // Objects refer to each other by name, as glTF 1.0 does, and not by array position as in 2.0.
    test::write_file(folder + "/v1.gltf",
                     "{\"asset\": {\"version\": \"1.0\"}, \"scene\": \"s\", \"scenes\": {\"s\": {\"nodes\": [\"n\"]}},"
                     "\"nodes\": {\"n\": {\"meshes\": [\"m\"]}}, \"buffers\": {\"b\": {\"uri\": "
                     "\"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA=\","
                     "\"byteLength\": 44}}, \"bufferViews\": {\"vp\": {\"buffer\": \"b\", \"byteOffset\": 0, "
                     "\"byteLength\": 36, \"target\": 34962}, \"vi\": {\"buffer\": \"b\", \"byteOffset\": 36, "
                     "\"byteLength\": 6, \"target\": 34963}}, \"accessors\": {\"ap\": {\"bufferView\": \"vp\", "
                     "\"byteOffset\": 0, \"componentType\": 5126, \"count\": 3, \"type\": \"VEC3\"}, \"ai\": "
                     "{\"bufferView\": \"vi\", \"byteOffset\": 0, \"componentType\": 5123, \"count\": 3, \"type\": "
                     "\"SCALAR\"}}, \"materials\": {\"red\": {\"values\": {\"diffuse\": [0.8, 0.1, 0.1, 1]}}}, "
                     "\"meshes\": {\"m\": {\"primitives\": [{\"attributes\": {\"POSITION\": \"ap\"}, \"indices\": "
                     "\"ai\", \"material\": \"red\", \"mode\": 4}]}}}");
    test::RunResult r = v10({"import", "v1.gltf", "-o", "v1.v10"}, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    Model m;
    std::string error;
    // Reads back the file that the command wrote, so writing is tested along with the import.
    ASSERT_TRUE(read_v10_file(folder + "/v1.v10", m, error)) << error;
    ASSERT_EQ(m.polygons.size(), 1u);
    // The diffuse colour (0.8, 0.1, 0.1) has to land on the red ramp, which shows that the
    // material was read as well as the shape.
    EXPECT_EQ(m.polygons[0].color, RED);
}

}  // namespace
