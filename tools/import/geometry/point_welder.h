// Equal points as one: formats that list a corner per triangle (STL) or
// split points at texture seams (glTF) give each distinct point once, in
// order of first appearance.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

class PointWelder {
public:
    explicit PointWelder(std::vector<std::array<double, 3>>& points) : points_(points) {}

    // The index of p among the points, added when it is new.
    uint32_t add(const std::array<double, 3>& p)
    {
        // + 0.0 makes -0 the same point as 0.
        Key key{p[0] + 0.0, p[1] + 0.0, p[2] + 0.0};
        auto [it, fresh] = ids_.try_emplace(key, static_cast<uint32_t>(points_.size()));
        if (fresh)
            points_.push_back({key.x, key.y, key.z});
        return it->second;
    }

private:
    struct Key {
        double x, y, z;
        bool operator==(const Key& o) const { return std::memcmp(this, &o, sizeof(Key)) == 0; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            uint64_t bits[3];
            std::memcpy(bits, &k, sizeof bits);
            return std::hash<uint64_t>()(bits[0] * 0x9E3779B97F4A7C15ull ^ bits[1] * 0xC2B2AE3D27D4EB4Full ^ bits[2]);
        }
    };
    std::vector<std::array<double, 3>>& points_;
    std::unordered_map<Key, uint32_t, KeyHash> ids_;
};
