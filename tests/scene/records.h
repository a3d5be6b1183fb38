// Equality and GoogleTest printing for the scene's records, so that a
// failed EXPECT_EQ on a vertex, a clipped outline point or a normal shows
// both sides field by field.
#pragma once

#include <cstring>
#include <ostream>
#include <type_traits>

#include "scene/tables.h"

namespace test {

// Records without padding are equal when all their bytes are: every field
// counts, including any added later.
template <typename Record>
bool same_fields(const Record& a, const Record& b)
{
    static_assert(std::has_unique_object_representations_v<Record>, "a record with padding");
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace test

inline bool operator==(const Vertex& a, const Vertex& b) { return test::same_fields(a, b); }
inline bool operator==(const ClipVertex& a, const ClipVertex& b) { return test::same_fields(a, b); }
inline bool operator==(const Vector3& a, const Vector3& b) { return test::same_fields(a, b); }

inline void PrintTo(const Vertex& v, std::ostream* out)
{
    *out << "{model (" << v.x << ", " << v.y << ", " << v.z << "), view (" << v.vx << ", " << v.vy << ", " << v.vz
         << ")}";
}

inline void PrintTo(const ClipVertex& c, std::ostream* out)
{
    *out << "{view (" << c.x << ", " << c.y << ", " << c.z << "), screen (" << c.sx << ", " << c.sy << ", " << c.sz
         << ")}";
}

inline void PrintTo(const Vector3& v, std::ostream* out) { *out << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
