// Faces' ramps from their vertices' colours.
#include "tools/import/vertex_colours.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

constexpr int CHANNELS = 3;
constexpr int CHANNEL_BITS = 8;

}  // namespace

void ramps_from_vertex_colours(SourceMesh& mesh, const VertexColours& colours)
{
    // Many faces share a mean; each distinct one is looked up once.
    std::unordered_map<uint32_t, int> ramp_of;
    for (size_t f = 0; f < mesh.face_count(); f++) {
        size_t first = mesh.face_start[f], n = mesh.face_start[f + 1] - first;
        // A face without corners keeps the ramp it had; there is no mean to take.
        if (n == 0)
            continue;
        std::array<double, 3> c{0, 0, 0};
        for (size_t k = 0; k < n; k++)
            for (int a = 0; a < CHANNELS; a++)
                c[a] += colours[mesh.corners[first + k]][a] / static_cast<double>(n);
        // The rounded channels packed into 24 bits: a mean of 255, 127.6, 0 gives 0xFF8000. Each
        // must round to 0..255, or it would spill into its neighbour.
        uint32_t key = 0;
        for (int a = 0; a < CHANNELS; a++)
            key = key << CHANNEL_BITS | static_cast<uint32_t>(std::lround(c[a]));
        auto it = ramp_of.find(key);
        // The first face with a key decides the ramp, from its unrounded mean; later faces with
        // that key reuse it.
        if (it == ramp_of.end())
            it = ramp_of.emplace(key, nearest_ramp(c[0], c[1], c[2])).first;
        mesh.face_ramp[f] = it->second;
    }
}
