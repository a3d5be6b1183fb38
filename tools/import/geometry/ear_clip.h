// Splitting a polygon outline into convex pieces of at most a given number
// of vertices (ear clipping, then merging the triangles back while they stay
// convex), and choosing the start of an outline so that its first three
// vertices make its widest corner.
#pragma once

#include <array>
#include <vector>

using Point3 = std::array<int, 3>;

// The outline's normal by Newell's method: the sum of the edge terms, twice
// the area vector; zero for an outline without area.
std::array<long long, 3> outline_normal(const std::vector<Point3>& points, const std::vector<int>& loop);

// Splits the outline loop (vertex ids into points, counter-clockwise seen
// from the side its normal points to) into convex pieces of 3..max_verts
// vertices with the same facing. A convex outline within max_verts comes
// back unchanged. An outline without area gives no pieces.
std::vector<std::vector<int>> split_convex(const std::vector<Point3>& points, const std::vector<int>& loop,
                                           int max_verts);

// Turns the loop so that its first three vertices make the corner that is
// widest in the outline's own facing: the viewer takes the facing and the
// normal from those three alone. The earliest widest corner is kept, so
// turning twice changes nothing. Returns false when no corner has area.
bool rotate_to_widest_corner(const std::vector<Point3>& points, std::vector<int>& loop);
