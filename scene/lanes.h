// Four 32-bit integers as one vector: four rows of a per-row table, or one
// field of four records. The unit the fast paths of the projection and the
// fill step in.
#pragma once

#include <cstdint>
#include <cstring>

using Lanes = int32_t __attribute__((vector_size(16)));
using UnsignedLanes = uint32_t __attribute__((vector_size(16)));
constexpr int LANES = sizeof(Lanes) / sizeof(int32_t);

// v in every lane.
inline Lanes lanes_of(int32_t v) { return Lanes{v, v, v, v}; }

// Four values from memory that need not be aligned, and back.
inline Lanes load_lanes(const void* from)
{
    Lanes l;
    std::memcpy(&l, from, sizeof l);
    return l;
}

inline void store_lanes(void* to, Lanes l) { std::memcpy(to, &l, sizeof l); }
