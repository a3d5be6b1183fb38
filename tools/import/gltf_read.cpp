// glTF 2.0 and GLB through tinygltf. tinygltf is given file callbacks that
// read only inside the model's folder and an image loader that takes only
// the mean colour of each image; the accessors are checked against their
// buffers here before a byte of them is read.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>
#include <optional>
#include <utility>

#include <stb_image.h>
#include <tiny_gltf.h>

#include "tools/import/geometry/weld_points.h"
#include "tools/import/geometry/srgb.h"
#include "tools/import/gltf_outline.h"
#include "tools/import/named_files.h"
#include "tools/import/readers.h"
#include "tools/import/text_numbers.h"
#include "tools/model/safe_reads.h"

namespace {

// tinygltf joins this to every file name; a path without it (tinygltf also
// tries the current folder) is never read.
constexpr const char* FOLDER_MARK = "\x01model-folder";
// Images are decoded only up to this many pixels, for their mean colour.
constexpr long long MAX_IMAGE_PIXELS = 1LL << 24;
constexpr int RGBA = 4;
constexpr double FULL_CHANNEL = 255;
// A glTF scene may use one mesh many times; past these it is refused.
// A glTF scene may use one mesh many times: its triangles are bounded by
// the file's size (with what it names), so that a small file cannot
// instance its way to gigabytes; never fewer than MIN_TRIANGLES, never
// more than MAX_SOURCE_TRIANGLES.
constexpr size_t TRIANGLES_PER_BYTE = 16;
constexpr size_t MIN_TRIANGLES = size_t{1} << 20;
constexpr size_t MAX_NODE_VISITS = 100000;
constexpr int MAX_NODE_DEPTH = 256;
constexpr const char* UNREAD_EXTENSIONS[] = {"KHR_draco_mesh_compression", "EXT_meshopt_compression"};
constexpr int MODE_POINTS = 0, MODE_LINES_LAST = 3, MODE_TRIANGLES = 4, MODE_STRIP = 5, MODE_FAN = 6;
constexpr int DEFAULT_MODE = MODE_TRIANGLES;

using Matrix = std::array<double, 16>;  // column-major, as glTF writes them
constexpr Matrix IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// What the file callbacks and the image loader saw, for the refusal.
struct Access {
    std::string folder;                    // empty: no file is read at all
    std::vector<std::string> refused;      // "NAME: why"
    std::map<int, std::array<double, 3>> image_mean;  // linear mean colour per image
    NamedFiles named{""};                             // each real file read once
    std::map<std::string, const std::string*> files;  // read when looked for, handed over when asked for
    size_t handed = 0;                                // bytes handed to the parser, each copy counted
    // The mean colour of each image file decoded, or none when it cannot
    // be had, by the file's size and hash.
    std::map<std::pair<size_t, size_t>, std::optional<std::array<double, 3>>> decoded;
    std::vector<std::string> warnings;                // for the report
};

std::string strip_mark(const std::string& path, bool& marked)
{
    std::string mark = std::string(FOLDER_MARK) + "/";
    marked = path.compare(0, mark.size(), mark) == 0;
    return marked ? path.substr(mark.size()) : path;
}

bool file_exists(const std::string& path, void* user)
{
    auto* access = static_cast<Access*>(user);
    bool marked;
    std::string name = strip_mark(path, marked);
    if (!marked)
        return false;  // tinygltf's second try, in the current folder
    if (access->folder.empty()) {
        access->refused.push_back(quoted(name) + ": no file is read for a model given as bytes");
        return false;
    }
    std::string why;
    bool fresh;
    const std::string* bytes = access->named.read(name, MAX_MODEL_BYTES, fresh, why);
    if (!bytes) {
        access->refused.push_back(quoted(name) + ": " + why);
        return false;
    }
    access->files[name] = bytes;
    return true;
}

std::string expand_file_path(const std::string& path, void*) { return path; }  // no shell expansion

bool read_whole_file(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user)
{
    auto* access = static_cast<Access*>(user);
    bool marked;
    std::string name = strip_mark(path, marked);
    auto found = access->files.find(name);
    if (!marked || found == access->files.end()) {
        access->refused.push_back(quoted(name) + ": not read");
        if (err)
            *err = "not read";
        return false;
    }
    // The parser keeps a copy of every buffer and image it is handed.
    const std::string& bytes = *found->second;
    if (bytes.size() > MAX_NAMED_BYTES - access->handed) {
        access->refused.push_back(quoted(name) + ": " + over_named_budget());
        if (err)
            *err = "not read";
        return false;
    }
    access->handed += bytes.size();
    out->assign(bytes.begin(), bytes.end());
    return true;
}

bool write_whole_file(std::string* err, const std::string&, const std::vector<unsigned char>&, void*)
{
    if (err)
        *err = "the import writes no files";
    return false;
}

// Stands in for an image whose mean colour is known or cannot be had.
void one_pixel(tinygltf::Image* image)
{
    image->width = image->height = 1;
    image->component = RGBA;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image.assign(RGBA, 0);
}

// Only the image's mean colour is kept; the image itself is not. One that
// cannot be decoded leaves its material with the base colour factor alone.
bool load_image_mean(tinygltf::Image* image, const int index, std::string*, std::string*, int, int,
                     const unsigned char* bytes, int size, void* user)
{
    auto* access = static_cast<Access*>(user);
    one_pixel(image);
    std::string name = "image " + std::to_string(index);
    // One image file named by many images is decoded once.
    std::pair<size_t, size_t> key{static_cast<size_t>(size),
                                  std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes),
                                                                                 static_cast<size_t>(size)))};
    if (auto known = access->decoded.find(key); known != access->decoded.end()) {
        if (known->second)
            access->image_mean[index] = *known->second;
        return true;  // said once, for the first image of the file
    }
    access->decoded[key] = std::nullopt;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, size, &width, &height, &channels)) {
        access->warnings.push_back(name + " is not an image stb_image decodes; its material takes its colour factor alone");
        return true;
    }
    if (static_cast<long long>(width) * height > MAX_IMAGE_PIXELS) {
        access->warnings.push_back(name + " has " + std::to_string(width) + " x " + std::to_string(height) +
                                   " pixels, more than are decoded; its material takes its colour factor alone");
        return true;
    }
    unsigned char* pixels = stbi_load_from_memory(bytes, size, &width, &height, &channels, RGBA);
    if (!pixels) {
        access->warnings.push_back(name + " cannot be decoded (" + stbi_failure_reason() +
                                   "); its material takes its colour factor alone");
        return true;
    }
    // The mean of the linear colours, as light adds up.
    std::array<double, 256> linear;
    for (int i = 0; i < 256; i++)
        linear[i] = srgb_to_linear(i / FULL_CHANNEL);
    std::array<double, 3> sum{0, 0, 0};
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t p = 0; p < count; p++)
        for (int c = 0; c < 3; c++)
            sum[c] += linear[pixels[RGBA * p + c]];
    stbi_image_free(pixels);
    for (double& c : sum)
        c /= static_cast<double>(std::max<size_t>(count, 1));
    access->image_mean[index] = sum;
    access->decoded[key] = sum;
    return true;
}

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++)
            for (int k = 0; k < 4; k++)
                m[col * 4 + row] += a[k * 4 + row] * b[col * 4 + k];
    return m;
}

Matrix local_matrix(const tinygltf::Node& node)
{
    if (node.matrix.size() == 16) {
        Matrix m;
        std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
        return m;
    }
    Matrix t = IDENTITY, r = IDENTITY, s = IDENTITY;
    if (node.translation.size() == 3)
        for (int a = 0; a < 3; a++)
            t[12 + a] = node.translation[a];
    if (node.rotation.size() == 4) {
        double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
        r = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
             2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
             2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
             0,                       0,                       0,                       1};
    }
    if (node.scale.size() == 3)
        for (int a = 0; a < 3; a++)
            s[a * 5] = node.scale[a];
    return multiply(t, multiply(r, s));
}

double determinant(const Matrix& m)
{
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

std::array<double, 3> transform(const Matrix& m, const std::array<double, 3>& p)
{
    std::array<double, 3> q;
    for (int a = 0; a < 3; a++)
        q[a] = m[a] * p[0] + m[4 + a] * p[1] + m[8 + a] * p[2] + m[12 + a];
    return q;
}

// The glTF name of a signed component type, or null for any other.
const char* signed_type_name(int type)
{
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
        return "BYTE";
    case TINYGLTF_COMPONENT_TYPE_SHORT:
        return "SHORT";
    case TINYGLTF_COMPONENT_TYPE_INT:
        return "INT";
    default:
        return nullptr;
    }
}

// An accessor's elements, checked to lie within its buffer view and buffer.
class AccessorView {
public:
    bool open(const tinygltf::Model& model, int index, const std::string& what, std::string& error)
    {
        auto fail = [&](const std::string& why) {
            error = what + " (accessor " + std::to_string(index) + ") " + why;
            return false;
        };
        if (index < 0 || static_cast<size_t>(index) >= model.accessors.size())
            return fail("does not exist");
        const tinygltf::Accessor& a = model.accessors[index];
        if (a.sparse.isSparse)
            return fail("is sparse, which is not read");
        count_ = a.count;
        int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
        int component_size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
        if (components <= 0 || component_size <= 0)
            return fail("has an unknown type");
        type_ = a.componentType;
        components_ = static_cast<size_t>(components);
        element_ = components_ * static_cast<size_t>(component_size);
        if (count_ == 0)
            return true;
        if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= model.bufferViews.size())
            return fail("has no buffer view");
        const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
        if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size())
            return fail("lies in a buffer that does not exist");
        const std::vector<unsigned char>& data = model.buffers[view.buffer].data;
        stride_ = view.byteStride == 0 ? element_ : view.byteStride;
        // All in unsigned 128-bit arithmetic: no sum can wrap.
        using Wide = unsigned __int128;
        Wide end = Wide(view.byteOffset) + a.byteOffset + Wide(stride_) * (count_ - 1) + element_;
        if (stride_ < element_ || end > Wide(view.byteOffset) + view.byteLength || end > data.size())
            return fail("runs past the end of its buffer");
        base_ = data.data() + view.byteOffset + a.byteOffset;
        return true;
    }

    size_t count() const { return count_; }
    size_t components() const { return components_; }
    int type() const { return type_; }

    double value(size_t element, size_t component) const
    {
        const unsigned char* at = base_ + element * stride_ + component * (element_ / components_);
        switch (type_) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            std::memcpy(&f, at, sizeof f);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return *at;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        default:
            return 0;
        }
    }

private:
    const unsigned char* base_ = nullptr;
    size_t count_ = 0, components_ = 0, element_ = 0, stride_ = 0;
    int type_ = 0;
};

class GltfScene {
public:
    GltfScene(const tinygltf::Model& model, const Access& access, SourceMesh& mesh, size_t max_triangles)
        : model_(model), access_(access), mesh_(mesh), max_triangles_(max_triangles)
    {
    }

    bool read(std::string& error)
    {
        for (const std::string& e : model_.extensionsRequired)
            if (std::find(std::begin(UNREAD_EXTENSIONS), std::end(UNREAD_EXTENSIONS), e) != std::end(UNREAD_EXTENSIONS)) {
                error = "the model needs the glTF extension " + e + ", which the import does not read";
                return false;
            }
        std::vector<int> roots;
        int scene = model_.defaultScene >= 0 ? model_.defaultScene : model_.scenes.empty() ? -1 : 0;
        if (scene >= static_cast<int>(model_.scenes.size())) {
            error = "the default scene " + std::to_string(scene) + " does not exist";
            return false;
        }
        if (scene >= 0) {
            roots = model_.scenes[scene].nodes;
        } else if (model_.nodes.empty()) {
            // No scene and no nodes: each mesh once, as it stands.
            for (size_t m = 0; m < model_.meshes.size(); m++)
                if (!read_mesh(static_cast<int>(m), IDENTITY, error))
                    return false;
            return true;
        } else {
            std::vector<bool> child(model_.nodes.size(), false);
            for (const tinygltf::Node& n : model_.nodes)
                for (int c : n.children)
                    if (c >= 0 && static_cast<size_t>(c) < child.size())
                        child[c] = true;
            for (size_t n = 0; n < child.size(); n++)
                if (!child[n])
                    roots.push_back(static_cast<int>(n));
        }
        for (int n : roots)
            if (!read_node(n, IDENTITY, 0, error))
                return false;
        return true;
    }

private:
    bool read_node(int index, const Matrix& parent, int depth, std::string& error)
    {
        if (index < 0 || static_cast<size_t>(index) >= model_.nodes.size()) {
            error = "node " + std::to_string(index) + " does not exist";
            return false;
        }
        if (depth > MAX_NODE_DEPTH || ++visits_ > MAX_NODE_VISITS) {
            error = "the node tree is deeper or larger than a scene can be (does a node hold itself?)";
            return false;
        }
        const tinygltf::Node& node = model_.nodes[index];
        Matrix m = multiply(parent, local_matrix(node));
        if (node.mesh >= 0 && !read_mesh(node.mesh, m, error))
            return false;
        for (int c : node.children)
            if (!read_node(c, m, depth + 1, error))
                return false;
        return true;
    }

    bool read_mesh(int index, const Matrix& m, std::string& error)
    {
        if (static_cast<size_t>(index) >= model_.meshes.size()) {
            error = "mesh " + std::to_string(index) + " does not exist";
            return false;
        }
        const tinygltf::Mesh& mesh = model_.meshes[index];
        for (size_t p = 0; p < mesh.primitives.size(); p++)
            if (!read_primitive(mesh.primitives[p], "mesh " + std::to_string(index) + " primitive " + std::to_string(p),
                                m, error))
                return false;
        return true;
    }

    bool read_primitive(const tinygltf::Primitive& primitive, const std::string& name, const Matrix& m,
                        std::string& error)
    {
        int mode = primitive.mode < 0 ? DEFAULT_MODE : primitive.mode;
        if (mode >= MODE_POINTS && mode <= MODE_LINES_LAST) {
            (mode == MODE_POINTS ? mesh_.report.points_skipped : mesh_.report.lines_skipped)++;
            return true;
        }
        if (mode > MODE_FAN) {
            error = name + " has the unknown mode " + std::to_string(mode);
            return false;
        }
        auto position = primitive.attributes.find("POSITION");
        if (position == primitive.attributes.end()) {
            error = name + " has no POSITION";
            return false;
        }
        AccessorView points;
        if (!points.open(model_, position->second, name + " POSITION", error))
            return false;
        if (points.type() != TINYGLTF_COMPONENT_TYPE_FLOAT || points.components() != 3) {
            error = name + " POSITION is not three floats a vertex";
            return false;
        }
        std::vector<uint32_t> ids(points.count());
        for (size_t i = 0; i < points.count(); i++) {
            std::array<double, 3> p{points.value(i, 0), points.value(i, 1), points.value(i, 2)};
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
                error = name + " vertex " + std::to_string(i) + " has a coordinate that is not a finite number";
                return false;
            }
            ids[i] = static_cast<uint32_t>(mesh_.points.size());  // welded once the scene is read
            mesh_.points.push_back(transform(m, p));
        }
        std::vector<uint32_t> order;
        if (primitive.indices >= 0) {
            AccessorView indices;
            if (!indices.open(model_, primitive.indices, name + " indices", error))
                return false;
            if (indices.components() != 1 || indices.type() == TINYGLTF_COMPONENT_TYPE_FLOAT) {
                error = name + " indices are not whole numbers";
                return false;
            }
            // Indices are unsigned bytes, shorts or ints; a signed type
            // would be read as nothing at all.
            if (const char* type = signed_type_name(indices.type())) {
                error = name + " indices are of type " + type + ", but indices are UNSIGNED_BYTE, UNSIGNED_SHORT or UNSIGNED_INT";
                return false;
            }
            order.resize(indices.count());
            for (size_t i = 0; i < order.size(); i++) {
                double v = indices.value(i, 0);
                if (v >= static_cast<double>(points.count())) {
                    error = name + " index " + std::to_string(i) + " names vertex " +
                            std::to_string(static_cast<long long>(v)) + ", but it has " +
                            std::to_string(points.count()) + " vertices";
                    return false;
                }
                order[i] = static_cast<uint32_t>(v);
            }
        } else {
            order.resize(points.count());
            for (size_t i = 0; i < order.size(); i++)
                order[i] = static_cast<uint32_t>(i);
        }
        int ramp = ramp_of_material(primitive.material);
        std::vector<std::array<double, 3>> colours;
        if (!vertex_colours(primitive, name, points.count(), colours, error))
            return false;
        std::array<double, 3> factor = material_colour(primitive.material);
        bool mirrored = determinant(m) < 0;  // a mirroring transform turns the faces over
        auto triangle = [&](size_t a, size_t b, size_t c) {
            if (mirrored)
                std::swap(b, c);
            mesh_.corners.insert(mesh_.corners.end(), {ids[order[a]], ids[order[b]], ids[order[c]]});
            mesh_.end_face(colours.empty() ? ramp : ramp_of_corners(colours, factor, order[a], order[b], order[c]));
        };
        size_t n = order.size();
        size_t triangles = mode == MODE_TRIANGLES ? n / 3 : n >= 3 ? n - 2 : 0;
        if (mesh_.face_count() + triangles > max_triangles_) {
            error = "the scene has more than " + std::to_string(max_triangles_) + " triangles" +
                    (max_triangles_ < MAX_SOURCE_TRIANGLES ? " (16 a byte of the file and the files it names)" : "");
            return false;
        }
        for (size_t t = 0; t < triangles; t++) {
            if (mode == MODE_TRIANGLES)
                triangle(3 * t, 3 * t + 1, 3 * t + 2);
            else if (mode == MODE_STRIP)
                t % 2 == 0 ? triangle(t, t + 1, t + 2) : triangle(t + 1, t, t + 2);
            else
                triangle(0, t + 1, t + 2);
        }
        return true;
    }

    // COLOR_0, one linear colour a vertex (none when the primitive has no
    // such attribute): floats, or unsigned bytes or shorts read as 0..1.
    bool vertex_colours(const tinygltf::Primitive& primitive, const std::string& name, size_t count,
                        std::vector<std::array<double, 3>>& colours, std::string& error)
    {
        auto colour = primitive.attributes.find("COLOR_0");
        if (colour == primitive.attributes.end())
            return true;
        AccessorView view;
        if (!view.open(model_, colour->second, name + " COLOR_0", error))
            return false;
        double full = view.type() == TINYGLTF_COMPONENT_TYPE_FLOAT            ? 1
                      : view.type() == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE  ? UINT8_MAX
                      : view.type() == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? UINT16_MAX
                                                                              : 0;
        if (full == 0 || (view.components() != 3 && view.components() != 4) || view.count() != count) {
            error = name + " COLOR_0 is not one colour (3 or 4 floats, bytes or shorts) for each vertex";
            return false;
        }
        colours.resize(count);
        for (size_t i = 0; i < count; i++)
            for (int c = 0; c < 3; c++) {
                double v = view.value(i, c) / full;
                colours[i][c] = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0;
            }
        return true;
    }

    // A triangle coloured by its corners: their mean times the material's
    // colour, in linear light, as the nearest ramp.
    int ramp_of_corners(const std::vector<std::array<double, 3>>& colours, const std::array<double, 3>& factor,
                        size_t a, size_t b, size_t c)
    {
        std::array<double, 3> srgb;
        uint32_t key = 0;
        for (int k = 0; k < 3; k++) {
            double mean = (colours[a][k] + colours[b][k] + colours[c][k]) / 3 * factor[k];
            srgb[k] = linear_to_srgb(mean) * FULL_CHANNEL;
            key = key << 8 | static_cast<uint32_t>(std::lround(srgb[k]));
        }
        auto known = corner_ramps_.find(key);
        if (known != corner_ramps_.end())
            return known->second;
        return corner_ramps_[key] = nearest_ramp(srgb[0], srgb[1], srgb[2]);
    }

    // The base colour factor times the mean of the base colour texture, in
    // linear light; white without a material.
    std::array<double, 3> material_colour(int index) const
    {
        std::array<double, 3> colour{1, 1, 1};
        if (index < 0 || static_cast<size_t>(index) >= model_.materials.size())
            return colour;
        const tinygltf::PbrMetallicRoughness& pbr = model_.materials[index].pbrMetallicRoughness;
        for (size_t c = 0; c < 3 && c < pbr.baseColorFactor.size(); c++)
            colour[c] = std::clamp(pbr.baseColorFactor[c], 0.0, 1.0);
        int texture = pbr.baseColorTexture.index;
        if (texture >= 0 && static_cast<size_t>(texture) < model_.textures.size()) {
            auto mean = access_.image_mean.find(model_.textures[texture].source);
            if (mean != access_.image_mean.end())
                for (int c = 0; c < 3; c++)
                    colour[c] *= mean->second[c];
        }
        return colour;
    }

    // The material's colour as the nearest ramp.
    int ramp_of_material(int index)
    {
        if (index < 0 || static_cast<size_t>(index) >= model_.materials.size())
            return NO_RAMP;
        auto known = ramps_.find(index);
        if (known != ramps_.end())
            return known->second;
        std::array<double, 3> colour = material_colour(index);
        int ramp = nearest_ramp(linear_to_srgb(colour[0]) * FULL_CHANNEL, linear_to_srgb(colour[1]) * FULL_CHANNEL,
                                linear_to_srgb(colour[2]) * FULL_CHANNEL);
        ramps_[index] = ramp;
        return ramp;
    }

    const tinygltf::Model& model_;
    const Access& access_;
    SourceMesh& mesh_;
    size_t visits_ = 0;
    size_t max_triangles_;
    std::map<int, int> ramps_;
    std::map<uint32_t, int> corner_ramps_;  // ramps of the mean colours met so far
};

std::string first_line(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end) + " ...";
}

}  // namespace

bool read_gltf(const std::string& bytes, bool binary, const ImportOptions& options, SourceMesh& mesh,
               std::string& error)
{
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
        error = "the file is too large for the glTF reader";
        return false;
    }
    // Checked before the parser sees the text: it converts nested values by
    // recursion, and a file it cannot read for a known reason says so.
    std::string_view json = binary ? glb_json_chunk(bytes) : std::string_view(bytes);
    if (binary && bytes.size() >= 8 && bytes[4] == 1 && bytes[5] == 0 && bytes[6] == 0 && bytes[7] == 0) {
        error = "glTF 1.0 is not read (convert it to glTF 2.0)";
        return false;
    }
    if (std::string why = gltf_outline_refusal(outline_gltf_json(json)); !why.empty()) {
        error = why;
        return false;
    }
    Access access;
    access.folder = options.material_dir;
    access.named = NamedFiles(options.material_dir);
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({file_exists, expand_file_path, read_whole_file, write_whole_file, &access});
    loader.SetImageLoader(load_image_mean, &access);
    tinygltf::Model model;
    std::string err, warn;
    auto data = reinterpret_cast<const unsigned char*>(bytes.data());
    bool loaded = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, data, static_cast<unsigned int>(bytes.size()),
                                                       FOLDER_MARK)
                         : loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(),
                                                      static_cast<unsigned int>(bytes.size()), FOLDER_MARK);
    if (!access.refused.empty()) {
        error = "it names a file that is not read: " + access.refused.front();
        return false;
    }
    if (!loaded) {
        std::string why = first_line(err);
        // tinygltf names files by the mark it was given as their folder.
        for (size_t at; (at = why.find(std::string(FOLDER_MARK) + "/")) != std::string::npos;)
            why.erase(at, std::strlen(FOLDER_MARK) + 1);
        error = why.empty() ? "the glTF file cannot be read" : "the glTF file cannot be read: " + quoted(why);
        return false;
    }
    SourceMesh read;
    read.z_up = false;  // glTF files are y up by convention
    read.points_welded = true;
    read.report.loader_warnings = access.warnings;
    size_t max_triangles =
        std::clamp((bytes.size() + access.handed) * TRIANGLES_PER_BYTE, MIN_TRIANGLES, MAX_SOURCE_TRIANGLES);
    if (!GltfScene(model, access, read, max_triangles).read(error))
        return false;
    // Points split at texture seams, or repeated by primitives, become one.
    weld_listed_points(read.points, read.corners);
    mesh = std::move(read);
    return true;
}
