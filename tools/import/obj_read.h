// Reading Wavefront OBJ text (with its material libraries) for the import.
#pragma once

#include <string>

#include "tools/import/convert.h"

// Reads OBJ text into faces with the ramps of their materials. Every
// vertex's numbers and every face's vertex numbers are checked first: a
// refusal names the line and its text. Material libraries are read only
// from inside options.material_dir, or from options.mtl_text; one that
// cannot be read is skipped with a warning in the report.
bool read_obj(const std::string& obj, const ImportOptions& options, SourceMesh& mesh, std::string& error);

// read_obj, then convert_mesh. Touches no file unless options.material_dir
// is set, so it can take any bytes at all.
bool import_obj_text(const std::string& obj, const ImportOptions& options, ImportedModel& out, std::string& error);
