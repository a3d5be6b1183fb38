// Neighbouring triangles that lie in one plane and share a ramp, merged
// into convex polygons, so a flat wall costs one polygon and not dozens.
#pragma once

#include <array>
#include <vector>

#include "tools/import/geometry/ear_clip.h"

// A merged polygon: its outline over the points, and the ramp its
// triangles share.
struct MergedPolygon {
    std::vector<int> index;
    int ramp = 0;
};

// Merges triangles (counter-clockwise from the front, over points) that
// share an edge, a ramp and their plane, to within a whole unit, into
// convex polygons of at most max_verts vertices with the same facing.
// Every triangle ends in exactly one polygon; larger triangles seed first.
std::vector<MergedPolygon> merge_coplanar(const std::vector<Point3>& points,
                                          const std::vector<std::array<int, 3>>& triangles,
                                          const std::vector<int>& ramps, int max_verts);
