// The import's reader of every other model format, through assimp:
// COLLADA, FBX, 3DS, Blender, LightWave, DirectX X, AC3D, AMF, ASE,
// glTF 1.0 and the rest of what the library reads, less the formats that
// have readers of their own (OBJ, glTF 2.0, STL, PLY).
#pragma once

#include <string>
#include <vector>

#include "tools/import/convert.h"

struct AssimpFormat {
    std::string name;        // "COLLADA"
    std::string extensions;  // "dae xml zae"
};

// The formats read through assimp in this build, in its order.
std::vector<AssimpFormat> assimp_formats();

// The format a file is read as: the one whose reader knows the content
// first, else the one its name's extension names; "" when none does.
std::string assimp_format_of(const std::string& bytes, const std::string& name);

// True for glTF 1.0 (JSON or binary), which assimp reads, not the glTF
// 2.0 reader.
bool is_gltf_1(const std::string& bytes);

// Reads the model through assimp: the scene's faces with their nodes'
// transforms; a face's ramp from its vertex colours, else its material's
// diffuse colour times the mean of its diffuse texture. Files the model
// names are read only from inside options.material_dir. format is the
// format's name once it is known.
bool read_with_assimp(const std::string& bytes, const std::string& name, const ImportOptions& options,
                      SourceMesh& mesh, std::string& format, std::string& error);

// read_with_assimp in a child process bounded in time and memory; a child
// that goes past them or dies refuses the file.
bool read_with_assimp_bounded(const std::string& bytes, const std::string& name, const ImportOptions& options,
                              SourceMesh& mesh, std::string& format, std::string& error);

// read_with_assimp (bounded: in its child process), then convert_mesh; a
// refusal starts with the format's name where it is known.
bool import_with_assimp(const std::string& bytes, const std::string& name, const ImportOptions& options,
                        ImportedModel& out, std::string& error, bool bounded = true);
