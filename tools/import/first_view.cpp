// Choosing the first view of an imported model by how much of it each
// candidate shows.
#include "tools/import/first_view.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEGREES_PER_HALF_TURN = 180;

double radians(double degrees) { return degrees * PI / DEGREES_PER_HALF_TURN; }

}  // namespace

std::array<double, 3> turn_about_vertical(const std::array<double, 3>& p, double degrees)
{
    if (degrees == 0)
        return p;
    double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    return {c * p[0] - s * p[1], s * p[0] + c * p[1], p[2]};
}

double shown_area(const SourceMesh& mesh, const std::vector<std::array<double, 3>>& points, bool flip_winding,
                  bool two_sided, double turn_degrees, double pitch_degrees)
{
    // The model turned by t seen from the start camera (along -y) is the
    // model seen along the camera's direction turned by -t: toward the
    // camera is +y, tipped up by the pitch.
    std::array<double, 3> toward{0, std::cos(radians(pitch_degrees)), std::sin(radians(pitch_degrees))};
    toward = turn_about_vertical(toward, -turn_degrees);
    double sign = flip_winding ? -1 : 1, shown = 0;
    for (size_t f = 0; f < mesh.face_count(); f++) {
        size_t first = mesh.face_start[f], n = mesh.face_start[f + 1] - first;
        if (n < 3)
            continue;
        // Twice the face's area vector, summed over a fan of its outline.
        const auto& o = points[mesh.corners[first]];
        std::array<double, 3> area{0, 0, 0};
        for (size_t k = 1; k + 1 < n; k++) {
            const auto& a = points[mesh.corners[first + k]];
            const auto& b = points[mesh.corners[first + k + 1]];
            double u[3] = {a[0] - o[0], a[1] - o[1], a[2] - o[2]}, v[3] = {b[0] - o[0], b[1] - o[1], b[2] - o[2]};
            area[0] += u[1] * v[2] - u[2] * v[1];
            area[1] += u[2] * v[0] - u[0] * v[2];
            area[2] += u[0] * v[1] - u[1] * v[0];
        }
        double facing = sign * (area[0] * toward[0] + area[1] * toward[1] + area[2] * toward[2]);
        if (facing > 0 || two_sided)
            shown += std::abs(facing) / 2;
    }
    return shown;
}

FirstView choose_first_view(const SourceMesh& mesh, const std::vector<std::array<double, 3>>& points,
                            bool flip_winding, bool two_sided, std::optional<double> turn)
{
    double level_turn = turn.value_or(0), above_turn = turn.value_or(THREE_QUARTER_TURN);
    double level = shown_area(mesh, points, flip_winding, two_sided, level_turn, 0);
    double above = shown_area(mesh, points, flip_winding, two_sided, above_turn, ABOVE_PITCH_DEGREES);
    if (above >= MORE_SHOWN * level && above > 0)
        return {above_turn, true};
    return {level_turn, false};
}
