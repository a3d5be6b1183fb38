// Colour ramps of assimp's materials, textures and vertex colours.
#include "tools/import/assimp_colours.h"

#include <algorithm>

#include <assimp/material.h>
#include <assimp/mesh.h>
#include <assimp/scene.h>
#include <assimp/texture.h>
#include <stb_image.h>

#include "tools/import/assimp_io.h"
#include "tools/model/safe_reads.h"
#include "tools/import/geometry/srgb.h"
#include "tools/import/text_numbers.h"
#include "tools/import/convert.h"
#include "tools/model/model.h"

namespace {

// Images are decoded only up to this many pixels, for their mean colour.
constexpr long long MAX_IMAGE_PIXELS = 1LL << 24;
constexpr int RGBA = 4;
constexpr double FULL_CHANNEL = 255;

using Colour = std::array<double, 3>;

int ramp_of_linear(const Colour& c)
{
    return nearest_ramp(linear_to_srgb(std::clamp(c[0], 0.0, 1.0)) * FULL_CHANNEL,
                        linear_to_srgb(std::clamp(c[1], 0.0, 1.0)) * FULL_CHANNEL,
                        linear_to_srgb(std::clamp(c[2], 0.0, 1.0)) * FULL_CHANNEL);
}

// The mean of 8-bit sRGB pixels (red, green, blue at the given offsets,
// stride bytes apart) in linear light.
Colour mean_of_pixels(const unsigned char* pixels, size_t count, size_t stride, int red, int green, int blue)
{
    std::array<double, 256> linear;
    for (int i = 0; i < 256; i++)
        linear[i] = srgb_to_linear(i / FULL_CHANNEL);
    Colour sum{0, 0, 0};
    for (size_t p = 0; p < count; p++) {
        sum[0] += linear[pixels[stride * p + red]];
        sum[1] += linear[pixels[stride * p + green]];
        sum[2] += linear[pixels[stride * p + blue]];
    }
    for (double& c : sum)
        c /= static_cast<double>(std::max<size_t>(count, 1));
    return sum;
}

// The mean colour of an image file's bytes; false with why when it is not
// an image stb_image decodes or is too large to.
bool decoded_mean(const unsigned char* bytes, size_t size, Colour& mean, std::string& why)
{
    if (size > static_cast<size_t>(INT32_MAX)) {
        why = "is too large an image";
        return false;
    }
    int width = 0, height = 0, channels = 0, n = static_cast<int>(size);
    if (!stbi_info_from_memory(bytes, n, &width, &height, &channels)) {
        why = "is not an image stb_image decodes";
        return false;
    }
    if (static_cast<long long>(width) * height > MAX_IMAGE_PIXELS) {
        why = "has " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than are decoded";
        return false;
    }
    unsigned char* pixels = stbi_load_from_memory(bytes, n, &width, &height, &channels, RGBA);
    if (!pixels) {
        why = std::string("cannot be decoded (") + stbi_failure_reason() + ")";
        return false;
    }
    mean = mean_of_pixels(pixels, static_cast<size_t>(width) * static_cast<size_t>(height), RGBA, 0, 1, 2);
    stbi_image_free(pixels);
    return true;
}

bool embedded_mean(const aiTexture& texture, Colour& mean, std::string& why)
{
    if (texture.mHeight == 0)  // compressed: mWidth bytes of a PNG, JPEG, ...
        return decoded_mean(reinterpret_cast<const unsigned char*>(texture.pcData), texture.mWidth, mean, why);
    size_t count = static_cast<size_t>(texture.mWidth) * texture.mHeight;
    if (count > static_cast<size_t>(MAX_IMAGE_PIXELS)) {
        why = "has more pixels than are read";
        return false;
    }
    static_assert(sizeof(aiTexel) == 4, "aiTexel is b, g, r, a bytes");
    mean = mean_of_pixels(reinterpret_cast<const unsigned char*>(texture.pcData), count, sizeof(aiTexel),
                          offsetof(aiTexel, r), offsetof(aiTexel, g), offsetof(aiTexel, b));
    return true;
}

}  // namespace

AssimpRamps::AssimpRamps(const aiScene& scene, std::string folder, bool read_textures)
    : scene_(scene), folder_(std::move(folder)), read_textures_(read_textures)
{
}

// known is false when the texture is read but is not an image (a warning
// says so and the material keeps its colour alone).
bool AssimpRamps::texture_mean(const std::string& path, Colour& mean, bool& known, std::string& error)
{
    if (auto found = means_.find(path); found != means_.end()) {
        mean = found->second;
        known = true;
        return true;
    }
    known = false;
    std::string why;
    if (const aiTexture* embedded = scene_.GetEmbeddedTexture(path.c_str())) {
        known = embedded_mean(*embedded, mean, why);
    } else {
        std::string name = plain_file_name(path), bytes;
        if (folder_.empty()) {
            error = "it names a file that is not read: " + quoted(name) + ": no file is read for a model given as bytes";
            return false;
        }
        if (!read_file_in_folder(folder_, name, MAX_MODEL_BYTES, bytes, why)) {
            // A texture named by the path it had on its author's machine
            // is looked for beside the model, as most tools do.
            size_t slash = name.rfind('/');
            std::string unused;
            if (slash == std::string::npos ||
                !read_file_in_folder(folder_, name.substr(slash + 1), MAX_MODEL_BYTES, bytes, unused)) {
                error = "it names a file that is not read: " + quoted(name) + ": " + why;
                return false;
            }
        }
        known = decoded_mean(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mean, why);
    }
    if (known)
        means_[path] = mean;
    else
        warnings_.push_back("texture " + quoted(path) + " " + why + "; its material takes its colour alone");
    return true;
}

bool AssimpRamps::of_material(unsigned index, int& ramp, std::string& error)
{
    ramp = NO_RAMP;
    if (index >= scene_.mNumMaterials || !scene_.mMaterials[index])
        return true;
    if (auto known = ramps_.find(index); known != ramps_.end()) {
        ramp = known->second;
        return true;
    }
    const aiMaterial& material = *scene_.mMaterials[index];
    aiString name;
    if (material.Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS && std::string(name.C_Str()) == AI_DEFAULT_MATERIAL_NAME) {
        ramps_[index] = NO_RAMP;
        return true;
    }
    // The diffuse colour, else a physically based material's base colour;
    // the files' colours are sRGB, as they were picked on a screen.
    aiColor4D colour(1, 1, 1, 1);
    bool coloured = material.Get(AI_MATKEY_COLOR_DIFFUSE, colour) == aiReturn_SUCCESS ||
                    material.Get(AI_MATKEY_BASE_COLOR, colour) == aiReturn_SUCCESS;
    Colour linear{srgb_to_linear(std::clamp<double>(colour.r, 0, 1)), srgb_to_linear(std::clamp<double>(colour.g, 0, 1)),
                  srgb_to_linear(std::clamp<double>(colour.b, 0, 1))};
    aiString texture;
    bool textured = read_textures_ && (material.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == aiReturn_SUCCESS ||
                                       material.GetTexture(aiTextureType_BASE_COLOR, 0, &texture) == aiReturn_SUCCESS);
    if (textured && texture.length > 0) {
        Colour mean;
        bool known;
        if (!texture_mean(texture.C_Str(), mean, known, error))
            return false;
        if (known) {
            for (int c = 0; c < 3; c++)
                linear[c] *= mean[c];
            coloured = true;
        }
    }
    ramp = coloured ? ramp_of_linear(linear) : NO_RAMP;
    ramps_[index] = ramp;
    return true;
}

int vertex_colour_ramp(const aiMesh& mesh, const aiFace& face)
{
    Colour sum{0, 0, 0};
    for (unsigned k = 0; k < face.mNumIndices; k++) {
        const aiColor4D& c = mesh.mColors[0][face.mIndices[k]];
        sum[0] += srgb_to_linear(std::clamp<double>(c.r, 0, 1));
        sum[1] += srgb_to_linear(std::clamp<double>(c.g, 0, 1));
        sum[2] += srgb_to_linear(std::clamp<double>(c.b, 0, 1));
    }
    for (double& c : sum)
        c /= std::max(face.mNumIndices, 1u);
    return ramp_of_linear(sum);
}
