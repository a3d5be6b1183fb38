// Equal points as one, by meshoptimizer's vertex remap: each distinct
// point gets one number, in order of first appearance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Numbers the points so that equal ones (-0 the same as 0) share a number,
// counted from 0 in order of first appearance; returns how many distinct
// points there are. The points must be numbers, not NaN.
size_t weld_points(const std::vector<std::array<double, 3>>& points, std::vector<uint32_t>& number);
size_t weld_points(const std::vector<std::array<float, 3>>& points, std::vector<uint32_t>& number);

// Points listed as a reader meets them (a corner of each triangle in STL,
// each vertex of each primitive in glTF), made one where they are equal
// once all are read: the points are then the distinct ones in order of
// first appearance, and the corners name them.
void weld_listed_points(std::vector<std::array<double, 3>>& points, std::vector<uint32_t>& corners);
