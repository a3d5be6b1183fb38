// The first view of an imported model: from the front, as the file faces
// the viewer, or from three-quarters and a little above when that shows
// clearly more of it (a box shows three faces instead of one square).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/import/convert.h"

// The turn of the three-quarter view, counter-clockwise seen from above.
constexpr double THREE_QUARTER_TURN = 35;
// How far the eye looks down on a model seen from above, for the choice.
constexpr double ABOVE_PITCH_DEGREES = 10;
// The view from above is taken when it shows at least this much more.
constexpr double MORE_SHOWN = 1.25;

struct FirstView {
    double turn_degrees = 0;  // about the vertical, counter-clockwise seen from above
    bool from_above = false;  // the eye a little above the model's top
};

// A point in the viewer's axes turned about the vertical axis.
std::array<double, 3> turn_about_vertical(const std::array<double, 3>& p, double degrees);
// Every point turned so, the turn's sine and cosine taken once.
void turn_all_about_vertical(std::vector<std::array<double, 3>>& points, double degrees);

// How much of the model a view shows: the faces' areas as seen from the
// view's direction, of the faces that face it (turned away ones count
// nothing, unless two_sided: an open surface gets back faces where it is
// seen from behind). points are the mesh's points in the viewer's axes.
double shown_area(const SourceMesh& mesh, const std::vector<std::array<double, 3>>& points, bool flip_winding,
                  bool two_sided, double turn_degrees, double pitch_degrees);

// The view to start from: with a turn given, that turn, from a little
// above when that shows MORE_SHOWN times what the level view does; without
// one, the three-quarter view from a little above when it shows MORE_SHOWN
// times what the front view does, else the front view.
FirstView choose_first_view(const SourceMesh& mesh, const std::vector<std::array<double, 3>>& points,
                            bool flip_winding, bool two_sided, std::optional<double> turn);

// What the start camera sees of a model, in words: from which side, how
// large on the screen, and faces seen from behind on an open surface.
std::string describe_first_view(const ImportReport& report, const Model& model, bool keep_origin);
