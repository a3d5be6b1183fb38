// Choosing the first view of an imported model by how much of it each
// candidate shows.
#include "tools/import/first_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/model/counted.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEGREES_PER_HALF_TURN = 180;
// The start camera's projection: focal length, screen and its centre, and
// the near plane the camera's view must lie beyond.
constexpr double FOCAL = 256;
constexpr int SCREEN_COLUMNS = 320, SCREEN_ROWS = 200;
// A point at z 0 lands on row 120, below the middle of the screen, so more rows lie above it than
// below.
constexpr double CENTRE_COLUMN = 160, CENTRE_ROW = 120;
constexpr double NEAR_DISTANCE = 50;

double radians(double degrees) { return degrees * PI / DEGREES_PER_HALF_TURN; }

}  // namespace

// A plain rotation in x and y with z kept: by 90 degrees, (1, 0, z) goes to (0, 1, z).
// turn_all_about_vertical holds the same formula, so a change of sense must be made in both.
std::array<double, 3> turn_about_vertical(const std::array<double, 3>& p, double degrees)
{
    if (degrees == 0)
        return p;
    double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    return {c * p[0] - s * p[1], s * p[0] + c * p[1], p[2]};
}

void turn_all_about_vertical(std::vector<std::array<double, 3>>& points, double degrees)
{
    if (degrees == 0)
        return;
    double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    for (auto& p : points)
        p = {c * p[0] - s * p[1], s * p[0] + c * p[1], p[2]};
}

namespace {

// The direction toward the start camera of the model turned by t and seen
// with the pitch: the camera's direction (along -y) turned by -t, tipped up.
std::array<double, 3> toward_camera(double turn_degrees, double pitch_degrees)
{
    // A pitch of 10 gives about (0, 0.98, 0.17). The length is 1 at any pitch, which shown_areas
    // needs for its dot products to come out as areas.
    std::array<double, 3> toward{0, std::cos(radians(pitch_degrees)), std::sin(radians(pitch_degrees))};
    // Turning the direction by -t gives the same angles to the faces as turning every point by t,
    // so one set of unturned points serves both candidate views.
    return turn_about_vertical(toward, -turn_degrees);
}

// shown_area toward each of the directions at once, in one pass over the faces.
template <size_t VIEWS>
std::array<double, VIEWS> shown_areas(const SourceMesh& mesh, const std::vector<std::array<double, 3>>& points,
                                      bool flip_winding, bool two_sided,
                                      const std::array<std::array<double, 3>, VIEWS>& toward)
{
    double sign = flip_winding ? -1 : 1;
    std::array<double, VIEWS> shown{};
    for (size_t f = 0; f < mesh.face_count(); f++) {
        size_t first = mesh.face_start[f], n = mesh.face_start[f + 1] - first;
        if (n < 3)
            continue;
        // Twice the face's area vector, summed over a fan of its outline.
        const auto& o = points[mesh.corners[first]];
        // The cross products keep their signs, so on a concave outline the fan triangles that fall
        // outside it subtract again. A 1 x 1 square sums to a vector of length 2.
        std::array<double, 3> area{0, 0, 0};
        for (size_t k = 1; k + 1 < n; k++) {
            const auto& a = points[mesh.corners[first + k]];
            const auto& b = points[mesh.corners[first + k + 1]];
            double u[3] = {a[0] - o[0], a[1] - o[1], a[2] - o[2]}, v[3] = {b[0] - o[0], b[1] - o[1], b[2] - o[2]};
            area[0] += u[1] * v[2] - u[2] * v[1];
            area[1] += u[2] * v[0] - u[0] * v[2];
            area[2] += u[0] * v[1] - u[1] * v[0];
        }
        for (size_t w = 0; w < VIEWS; w++) {
            const auto& t = toward[w];
            // This is twice the area the face covers from that direction, negative when it faces
            // away. Faces hidden behind others count in full, as nothing here tests for overlap.
            double facing = sign * (area[0] * t[0] + area[1] * t[1] + area[2] * t[2]);
            if (facing > 0 || two_sided)
                shown[w] += std::abs(facing) / 2;
        }
    }
    return shown;
}

}  // namespace

double shown_area(const SourceMesh& mesh, const std::vector<std::array<double, 3>>& points, bool flip_winding,
                  bool two_sided, double turn_degrees, double pitch_degrees)
{
    std::array<std::array<double, 3>, 1> toward{toward_camera(turn_degrees, pitch_degrees)};
    return shown_areas(mesh, points, flip_winding, two_sided, toward)[0];
}

FirstView choose_first_view(const SourceMesh& mesh, const std::vector<std::array<double, 3>>& points,
                            bool flip_winding, bool two_sided, std::optional<double> turn)
{
    // A given turn goes to both candidates, which then differ in pitch alone; otherwise 0 degrees
    // is weighed against 35.
    double level_turn = turn.value_or(0), above_turn = turn.value_or(THREE_QUARTER_TURN);
    std::array<std::array<double, 3>, 2> toward{toward_camera(level_turn, 0),
                                                toward_camera(above_turn, ABOVE_PITCH_DEGREES)};
    auto [level, above] = shown_areas(mesh, points, flip_winding, two_sided, toward);
    // A unit cube shows 1 from the front and 0.56 + 0.81 + 0.17, about 1.5, from above, so it is
    // seen from above. The second test settles the case where neither view shows anything: 0 >=
    // 1.25 * 0 holds, and the level view is kept.
    if (above >= MORE_SHOWN * level && above > 0)
        return {above_turn, true};
    return {level_turn, false};
}

std::string describe_first_view(const ImportReport& report, const Model& model, bool keep_origin)
{
    char turn[48];
    std::snprintf(turn, sizeof turn, "%g", report.turn_degrees);
    std::string text = "first view: ";
    if (keep_origin)
        text += "as the file places it";
    else if (report.from_above)
        text += std::string("from three-quarters and a little above (turned ") + turn + " degrees)";
    else if (report.turn_degrees != 0)
        text += std::string("level, turned ") + turn + " degrees";
    else
        text += "from the front";
    // The screen box of the vertices in front of the near plane; positive
    // x is left of the centre, as the viewer projects.
    double left = SCREEN_COLUMNS, right = 0, top = SCREEN_ROWS, bottom = 0;
    size_t too_near = 0;
    for (const auto& v : model.vertices) {
        double depth = START_CAMERA_Y - v[1];
        // These vertices stay out of the box: dividing by a depth near zero would throw them far
        // off, and a negative depth would mirror them.
        if (depth < NEAR_DISTANCE) {
            too_near++;
            continue;
        }
        // At depth 256 one unit is one pixel: x 100 lands on column 60 and z 50 on row 70.
        double column = CENTRE_COLUMN - FOCAL * v[0] / depth, row = CENTRE_ROW - FOCAL * v[2] / depth;
        left = std::min(left, column), right = std::max(right, column);
        top = std::min(top, row), bottom = std::max(bottom, row);
    }
    // Both ends are clamped before subtracting, so only the part on the screen counts: columns -40
    // to 200 give 200, and a model wholly off one side gives 0.
    int width = static_cast<int>(std::clamp(right, 0.0, 1.0 * SCREEN_COLUMNS) - std::clamp(left, 0.0, 1.0 * SCREEN_COLUMNS));
    int height = static_cast<int>(std::clamp(bottom, 0.0, 1.0 * SCREEN_ROWS) - std::clamp(top, 0.0, 1.0 * SCREEN_ROWS));
    // With no vertex beyond the near plane the box still holds its inverted starting values, so no
    // size is printed.
    if (too_near == model.vertices.size())
        text += ", the whole model behind the camera or too near it";
    else
        text += ", " + std::to_string(std::max(width, 0)) + " x " + std::to_string(std::max(height, 0)) +
                " pixels of the 320 x 200 screen";
    if (too_near > 0 && too_near < model.vertices.size())
        text += " (" + counted(too_near, "vertex", "vertices") + " behind the camera or too near it)";
    if (report.open_surface && report.seen_from_behind > 0) {
        text += "; " + counted(report.seen_from_behind, "polygon", "polygons") + " of its open surface seen from behind";
        if (report.back_faces == report.seen_from_behind)
            text += ", each given a back face";
        else if (report.back_faces > 0)
            text += ", " + std::to_string(report.back_faces) + " given a back face (the polygon limit)";
        else
            text += ", not drawn";
    }
    return text;
}
