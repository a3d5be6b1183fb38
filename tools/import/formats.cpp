// Telling the import's formats apart, and reading a file of any of them.
#include "tools/import/formats.h"

#include <algorithm>
#include <cctype>

#include "tools/import/obj_read.h"
#include "tools/import/readers.h"
#include "tools/import/text_marks.h"

std::string lower_extension(const std::string& name)
{
    size_t dot = name.rfind('.'), slash = name.rfind('/');
    // A dot before the last slash belongs to a folder's name, so models.v2/part has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = name.substr(dot + 1);
    // std::tolower is undefined for most negative values, which a plain char may give for bytes
    // past 127, so the lambda takes an unsigned char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

ModelFormat detect_format(const std::string& bytes, const std::string& name)
{
    std::string ext = lower_extension(name);
    // The bytes are asked before the name, so a PLY file named part.obj is still read as PLY. On a
    // file shorter than the signature compare just finds it unequal, so no length check is needed.
    if (bytes.compare(0, 4, "ply\n") == 0 || bytes.compare(0, 5, "ply\r\n") == 0)
        return ModelFormat::ply;
    if (bytes.compare(0, 4, "glTF") == 0)
        return ModelFormat::glb;
    size_t first = bytes.find_first_not_of(" \t\r\n");
    // A byte order mark may come before a glTF's JSON.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        first = bytes.find_first_not_of(" \t\r\n", 3);
    if (first != std::string::npos && bytes[first] == '{')
        return ModelFormat::gltf;
    // The extension is asked before the opening word: text that starts with solid but is named
    // .obj stays OBJ.
    if (ext == "stl")
        return ModelFormat::stl;
    if (ext == "obj")
        return ModelFormat::obj;
    if (ext == "gltf")
        return ModelFormat::gltf;
    if (ext == "glb")
        return ModelFormat::glb;
    if (ext == "ply")
        return ModelFormat::ply;
    // Without a telling name: an STL by its opening word, else OBJ text.
    if (first != std::string::npos && bytes.compare(first, 5, "solid") == 0)
        return ModelFormat::stl;
    return ModelFormat::unknown;
}

const char* format_name(ModelFormat format)
{
    switch (format) {
    case ModelFormat::obj:
        return "OBJ";
    case ModelFormat::gltf:
        return "glTF";
    case ModelFormat::glb:
        return "GLB";
    case ModelFormat::stl:
        return "STL";
    case ModelFormat::ply:
        return "PLY";
    case ModelFormat::unknown:
        break;
    }
    return "unknown";
}

bool import_model_bytes(const std::string& file_bytes, ModelFormat format, const ImportOptions& options,
                        ImportedModel& out, std::string& error)
{
    if (is_utf16_text(file_bytes, format, error))
        return false;
    std::string without_mark;
    // bytes refers to one of two strings, so a file without a mark is not copied. without_mark is
    // declared outside the expression because the readers still use it through this reference.
    const std::string& bytes = drop_utf8_mark(file_bytes, format, without_mark) ? without_mark : file_bytes;
    SourceMesh mesh;
    bool read = false;
    switch (format) {
    case ModelFormat::obj:
        read = read_obj(bytes, options, mesh, error);
        break;
    case ModelFormat::gltf:
    case ModelFormat::glb:
        read = read_gltf(bytes, format == ModelFormat::glb, options, mesh, error);
        break;
    case ModelFormat::stl:
        read = read_stl(bytes, mesh, error, options.progress);
        break;
    case ModelFormat::ply:
        read = read_ply(bytes, mesh, error, options.progress);
        break;
    case ModelFormat::unknown:
        error = "not a model the import reads";
        break;
    }
    if (!read) {
        // A reader's message gets its format in front, as in "STL: ...". OBJ messages pass on
        // unchanged, and for unknown the text set above is already whole.
        if (format != ModelFormat::obj && format != ModelFormat::unknown)
            error = std::string(format_name(format)) + ": " + error;
        return false;
    }
    // convert_mesh takes the mesh by value, so moving it spares a copy of its points and faces.
    return convert_mesh(std::move(mesh), options, out, error);
}
