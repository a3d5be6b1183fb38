// The formats the import reads: told apart by their bytes and name, and a
// file of any of them read and converted.
#pragma once

#include <string>

#include "tools/import/convert.h"

// The formats v10 import reads.
enum class ModelFormat { obj, gltf, glb, stl, ply, unknown };

// The extension of a path's last name, in lower case; "" when it has none.
std::string lower_extension(const std::string& name);

// The format of a file from its first bytes, its size and its name's
// extension: a format's own signature first, the extension where there is none.
ModelFormat detect_format(const std::string& bytes, const std::string& name);
const char* format_name(ModelFormat format);

// Reads and converts a model held in bytes. Files the model names are read
// only from options.material_dir (see tools/model/safe_reads.h).
bool import_model_bytes(const std::string& bytes, ModelFormat format, const ImportOptions& options,
                        ImportedModel& out, std::string& error);
