// A single pass over a glTF file's JSON: nesting depth, the asset's
// version and the required extensions, read before the parser is trusted
// with the text.
#include "tools/import/gltf_outline.h"

#include <algorithm>
#include <cstdint>

#include "platform/shown_path.h"

namespace {

constexpr size_t GLB_HEADER = 12;
constexpr size_t GLB_CHUNK_HEADER = 8;
constexpr uint32_t GLB_JSON_CHUNK = 0x4E4F534A;  // "JSON"

// Required extensions that change only how a surface is lit or textured:
// the viewer's flat ramps draw the model the same without them (a texture
// that cannot be decoded leaves its material its colour factor).
constexpr std::string_view HARMLESS_PREFIXES[] = {"KHR_materials_", "KHR_texture_", "EXT_texture_",
                                                  "KHR_lights_punctual"};

// The longest string kept of the text: longer than any key, version or
// extension name.
constexpr size_t MAX_KEPT_STRING = 256;

// The top-level collections: arrays in glTF 2.0, objects in glTF 1.0.
constexpr std::string_view COLLECTIONS[] = {"accessors", "bufferViews", "buffers", "meshes", "nodes",
                                            "scenes", "materials", "textures", "images"};

uint32_t u32_at(std::string_view bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--)
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

// One open object or array, with the key of its member being read.
struct Level {
    bool object;
    bool expecting_key;
    std::string key;
};

}  // namespace

GltfOutline outline_gltf_json(std::string_view json)
{
    GltfOutline outline;
    std::vector<Level> open;
    size_t at = 0;
    while (at < json.size()) {
        char c = json[at];
        if (c == '"') {
            std::string text;
            size_t i = at + 1;
            for (; i < json.size() && json[i] != '"'; i++) {
                if (json[i] == '\\' && i + 1 < json.size())
                    i++;
                if (text.size() < MAX_KEPT_STRING)  // keys and names are short; data: URIs are not kept
                    text += json[i];
            }
            at = i + 1;
            if (open.empty())
                continue;
            Level& top = open.back();
            if (top.object && top.expecting_key) {
                top.key = std::move(text);
                top.expecting_key = false;
            } else if (open.size() == 2 && open[0].key == "asset" && open[1].object && open[1].key == "version") {
                outline.version = text;
            } else if (open.size() == 2 && open[0].key == "extensionsRequired" && !open[1].object) {
                outline.required.push_back(text);
            }
            continue;
        }
        if (c == '{' && open.size() == 1 && open[0].object &&
            std::find(std::begin(COLLECTIONS), std::end(COLLECTIONS), open[0].key) != std::end(COLLECTIONS))
            outline.named_collections = true;
        if (c == '{' || c == '[') {
            open.push_back({c == '{', c == '{', {}});
            outline.depth = std::max(outline.depth, static_cast<int>(open.size()));
            if (outline.depth > MAX_GLTF_JSON_DEPTH)
                return outline;  // deep enough to refuse; the rest does not matter
        } else if (c == '}' || c == ']') {
            if (!open.empty())
                open.pop_back();
        } else if (c == ',' && !open.empty() && open.back().object) {
            open.back().expecting_key = true;
        }
        at++;
    }
    return outline;
}

std::string_view glb_json_chunk(std::string_view glb)
{
    if (glb.size() < GLB_HEADER + GLB_CHUNK_HEADER || u32_at(glb, GLB_HEADER + 4) != GLB_JSON_CHUNK)
        return {};
    size_t length = u32_at(glb, GLB_HEADER);
    size_t start = GLB_HEADER + GLB_CHUNK_HEADER;
    return glb.substr(start, std::min(length, glb.size() - start));
}

bool gltf_outline_is_version_1(const GltfOutline& outline)
{
    return outline.version.compare(0, 2, "1.") == 0 || outline.version.compare(0, 2, "0.") == 0 ||
           (outline.version.empty() && outline.named_collections);
}

std::string gltf_outline_refusal(const GltfOutline& outline)
{
    if (outline.depth > MAX_GLTF_JSON_DEPTH)
        return "its JSON nests deeper than " + std::to_string(MAX_GLTF_JSON_DEPTH) + " levels";
    if (gltf_outline_is_version_1(outline))
        return "glTF 1.0 is not read (convert it to glTF 2.0)";
    for (const std::string& e : outline.required) {
        bool harmless = std::any_of(std::begin(HARMLESS_PREFIXES), std::end(HARMLESS_PREFIXES),
                                    [&](std::string_view p) { return e.compare(0, p.size(), p) == 0; });
        if (!harmless)
            return "the model needs the glTF extension " + shown_path(e) + ", which the import does not read";
    }
    return {};
}
