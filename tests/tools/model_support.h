// What the tests of the model tools share: loading a model into the
// viewer and looking at it, OBJ text, and running the v10 tool.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tools/model/model.h"

namespace model_test {

constexpr double PI = 3.14159265358979323846;

// Bytes of a model as a V10 file.
std::string encode(const Model& m);

// Loads the model with the viewer's loader and readies the pipeline.
void load_scene(const Model& m);

// The city v10 city makes with its default options.
Model default_city();

// True when this frame's visible_list holds the polygon.
bool is_visible(int polygon);

// Puts the camera at `at`, looking horizontally along (dx, dy), and draws.
void look(const std::array<double, 3>& at, double dx, double dy);

// OBJ text of n separate triangles: 3 n vertices and n faces.
std::string many_triangles(int n);

// A scratch file name of this test alone: ctest runs tests side by side.
std::string scratch(const std::string& name);

// Runs v10 with args in folder; the exit status and what it said.
test::RunResult v10(const std::vector<std::string>& args, const std::string& folder);

// Writes bytes to a file.
void write_bytes(const std::string& path, const std::string& bytes);

}  // namespace model_test
