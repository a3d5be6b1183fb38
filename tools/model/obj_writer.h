// A model as Wavefront OBJ text and its material library.
#pragma once

#include <string>

#include "tools/model/model.h"

// OBJ text with y up; faces use the materials of mtl_text when mtl_name
// (the library's file name) is given.
std::string obj_text(const Model& model, const std::string& mtl_name);

// A material color_N per colour ramp N of the model, diffuse colour its
// brightest shade.
std::string mtl_text(const Model& model);

// OUT.obj -> OUT.mtl; any other name gets .mtl added.
std::string mtl_path_for(const std::string& obj_path);
