// The colour ramps of a scene read through assimp: a material's diffuse
// colour times the mean colour of its diffuse texture, in linear light,
// as for glTF; and the mean of a face's vertex colours.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

struct aiScene;
struct aiMesh;
struct aiFace;

class AssimpRamps {
public:
    // Textures are read from the scene itself or from inside folder; with
    // read_textures false (every face gets one ramp anyway) none is.
    AssimpRamps(const aiScene& scene, std::string folder, bool read_textures);

    // The ramp of a material, or NO_RAMP for the reader's default
    // material. False, with why, when a texture it names cannot be read.
    bool of_material(unsigned index, int& ramp, std::string& error);

    // Warnings for the report (a texture that is not an image).
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    bool texture_mean(const std::string& path, std::array<double, 3>& mean, bool& known, std::string& error);

    const aiScene& scene_;
    std::string folder_;
    bool read_textures_;
    std::map<unsigned, int> ramps_;
    std::map<std::string, std::array<double, 3>> means_;  // by texture path; absent: not an image
    std::vector<std::string> warnings_;
};

// The ramp of the mean of a face's vertex colours (channel set 0).
int vertex_colour_ramp(const aiMesh& mesh, const aiFace& face);
