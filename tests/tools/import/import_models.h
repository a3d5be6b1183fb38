// Test models for the import, made here and written as OBJ, glTF, GLB, STL
// and PLY; a plain rasteriser of their full triangles from a viewer camera.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/import/convert.h"

namespace import_test {

// Triangles counter-clockwise seen from outside, over points in the
// viewer's axes (z up, the front toward +y); each triangle's colour is an
// index into `colours` (8-bit sRGB), or -1 for none.
struct TestMesh {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<int, 3>> triangles;
    std::vector<int> colour;
    std::vector<std::array<uint8_t, 3>> colours;
};

TestMesh sphere();      // about 20000 triangles
TestMesh torus_knot();  // a (2, 3) knot, a tube around it
TestMesh house(bool coloured);  // a gabled box, each flat face a grid of many triangles
TestMesh pawn();        // a chess pawn, turned on a lathe: a real-looking model
// A machine of many parts as CAD tools export them, over 100000 triangles:
// a base and a block (boxes), two cylinders with bores, bolts.
TestMesh machine();

// Floats as a little-endian file holds them, for hand-made binary files.
std::string float_bytes(std::initializer_list<float> values);

// The ways a model is written; every one is read by v10 import.
enum class Form { obj, gltf_with_bin, gltf_embedded, glb, stl_binary, stl_ascii, ply_binary, ply_ascii };
constexpr Form ALL_FORMS[] = {Form::obj,        Form::gltf_with_bin, Form::gltf_embedded, Form::glb,
                              Form::stl_binary, Form::stl_ascii,     Form::ply_binary,    Form::ply_ascii};
const char* form_name(Form form);

// Writes the model into folder as stem + the form's extension, with the
// files it names (a .mtl, a .bin); returns the model file's path. Colours
// go into every form that has them (not STL).
std::string write_model(const TestMesh& mesh, Form form, const std::string& folder, const std::string& stem);

// A point of the mesh as the import placed it: turned, scaled, then offset.
std::array<double, 3> placed(const std::array<double, 3>& p, const ImportReport& placing);

struct View {
    double x, y, z;  // camera position in model units
    int yaw;         // 0..1023
};

// Loads the model with the viewer's loader and readies the pipeline; false
// when the loader refuses it.
bool load_scene(const Model& m);

// Renders the loaded model from the view with the viewer's pipeline.
void render_from(const View& v);

// The start camera and one looking at the model's middle from each side,
// far enough off to see all of it.
std::vector<View> five_views(const Model& m);

// Pixels both cover over pixels either covers, of an outline and a frame
// (0 when neither covers any).
double overlap(const std::vector<uint8_t>& plain, const uint8_t* frame);

// The pixels the placed triangles cover from the view, 1 byte per pixel,
// by the viewer's projection, each pixel's centre tested. Every point must
// lie in front of the near plane.
std::vector<uint8_t> plain_outline(const TestMesh& mesh, const ImportReport& placing, const View& view);

// The placed triangles drawn nearest-first with the viewer's flat shading
// and palette: the full model as the viewer would show it if it could.
std::vector<uint8_t> plain_picture(const TestMesh& mesh, const ImportReport& placing, const View& view, int ramp);

}  // namespace import_test
