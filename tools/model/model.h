// A model as the tools build it: whole-unit vertices and polygons of vertex
// indices with a colour ramp, and its V10 file form.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/model/command_files.h"

struct ModelPolygon {
    std::vector<int> index;  // 0-based vertex indices, outline order
    int color = 0;           // colour ramp 0..255
};

struct Model {
    std::vector<std::array<int, 3>> vertices;  // x, y, z in whole model units
    std::vector<ModelPolygon> polygons;
};

// The V10 bytes of a model: counts, vertex records, polygon records, all
// 16-bit little-endian. The caller keeps the model within the file's ranges.
std::string v10_encode(const Model& model);

// Checks the model against the viewer's capacities; on a fault says which
// count is over which limit.
bool model_fits(const Model& model, std::string& error);

// Encodes, checks the bytes with the viewer's own loader check, and writes
// them as a command's output (see write_output): "-", a device, a link's
// target or a regular file replaced whole, never over an input.
OutputResult write_v10_output(const std::string& path, const Model& model, std::string& error);

// Opens a V10 file as a command's input (a regular file, see
// open_input_file) and loads it with the viewer's loader into the scene
// tables. On failure error says why: the loader's message without its
// leading blank lines, or why the file cannot be read.
bool load_v10_input(const std::string& path, std::string& error);
// The same, then the scene tables copied into a model.
bool read_v10_file(const std::string& path, Model& model, std::string& error);

// Colour ramps: the brightest shade of ramp r as 8-bit red, green, blue.
std::array<uint8_t, 3> ramp_color(int ramp);

// The ramp of 1..15 with the shade nearest to an 8-bit colour: a face shows
// every shade of its ramp as it turns.
int nearest_ramp(double red, double green, double blue);

// The first and last shading ramps; ramp 0 holds fixed colours.
constexpr int FIRST_SHADED_RAMP = 1;
constexpr int LAST_SHADED_RAMP = 15;

// Height of the ground in generated and placed models: below the eye, which
// stays at z = 0, so the ground is seen from above.
constexpr int GROUND_Z = -100;
// Where the viewer's camera starts: x = 0, y = 1024, looking along -y.
constexpr int START_CAMERA_Y = 1024;
// The 16-bit range of a V10 coordinate.
constexpr int COORD_MIN = -32768;
constexpr int COORD_MAX = 32767;
