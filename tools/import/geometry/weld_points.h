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
