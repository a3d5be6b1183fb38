// Turning a model read from a file (OBJ, glTF, STL, PLY) into a V10 model
// the viewer can load: axes, scale, placement in front of the start camera,
// colour ramps, faces split into convex pieces, and a model over the limits
// simplified until it fits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/model/model.h"

class Progress;

// The ramp of faces without a colour of their own (grey, whose sixteen
// shades are easy to tell apart).
constexpr int DEFAULT_IMPORT_RAMP = 11;
// A face whose file gives it no colour.
constexpr int NO_RAMP = -1;
// The largest coordinate a model file may hold, in its own units: far past
// any real model, and small enough that every sum and span stays finite.
constexpr double MAX_SOURCE_COORDINATE = 1e18;
// The most triangles a model may have (its faces as fans): far past what
// any scan needs simplified to 1000 polygons, and a bound on the memory
// the simplifier takes (about 100 bytes a triangle).
constexpr size_t MAX_SOURCE_TRIANGLES = size_t{16} << 20;

struct ImportOptions {
    double scale = 0;  // > 0: multiply every coordinate by this
    // Used when scale is 0: the longest side in units; 0: the size at which
    // the model fills the first view from PLACING_DISTANCE away.
    double fit = 0;
    std::optional<bool> z_up;        // the file's vertical axis is z; unset: the format's own
    // Degrees to turn the model about the vertical, counter-clockwise seen
    // from above, after the vertical axis is set; unset: the first view
    // chooses (see tools/import/first_view.h).
    std::optional<double> turn;
    bool flip_winding = false;       // the file's faces run clockwise from outside
    bool one_sided = false;          // no back faces for open surfaces seen from behind
    int color = -1;                  // 0..255: this ramp for every face; -1: from the file
    bool keep_origin = false;        // keep the file's own position, do not place the model
    bool simplify = true;            // simplify a model over the limits instead of refusing it
    int max_vertices = 1000;         // the limits a simplified model is brought within
    int max_polygons = 1000;
    // Folder that files named by the model (materials, buffers, images) are
    // read from; empty: no such file is read.
    std::string material_dir;
    // OBJ material library text used instead, when material_dir is empty.
    std::string mtl_text;
    Progress* progress = nullptr;  // shows how far a long import has come, if set
};

// What was dropped, changed or done on the way, for the summary.
struct ImportReport {
    int degenerate_faces = 0;  // faces without area, dropped
    int duplicate_faces = 0;   // faces that repeat another exactly, dropped before simplifying
    int faces_split = 0;       // faces cut into more than one polygon
    int lines_skipped = 0;     // line records; the viewer draws polygons only
    int points_skipped = 0;    // point records
    int vertices_merged = 0;   // vertices that fell on one whole-unit point
    std::vector<std::string> loader_warnings;  // the readers' own, each once

    // The simplification, when the model was over the limits.
    bool simplified = false;
    bool coarse_simplifier = false;  // the topology-keeping simplifier could not reach the limits
    size_t source_vertices = 0;      // distinct points of the faces before
    size_t source_triangles = 0;     // triangles before
    double simplify_error = 0;       // how far the surface moved, relative to the model's size
    double outline_overlap = 1;      // of the first view's outlines before and after (see outline_change.h)

    // How file points became model points: model = scale * turned + offset,
    // where turned is the point in the viewer's axes (see turn_to_viewer_axes)
    // turned by turn_degrees about the vertical (see turn_about_vertical).
    double scale = 1;
    std::array<double, 3> offset{0, 0, 0};
    bool z_up = false;
    double turn_degrees = 0;
    bool from_above = false;  // placed with its top a little below the eye

    // Open surfaces (edges of one face): the polygons the first view sees
    // from behind, and how many of them got a back face.
    bool open_surface = false;
    size_t seen_from_behind = 0;
    size_t back_faces = 0;
};

struct ImportedModel {
    Model model;
    ImportReport report;
};

// A model as a reader hands it over: points in the file's own axes and
// faces of point indices, each with a colour ramp or NO_RAMP.
struct SourceMesh {
    std::vector<std::array<double, 3>> points;
    std::vector<uint32_t> face_start{0};  // face f has corners face_start[f] .. face_start[f + 1] - 1
    std::vector<uint32_t> corners;        // point indices
    std::vector<int> face_ramp;
    bool z_up = false;  // the format's own vertical axis
    // The reader made equal points one (-0 the same as 0): no two points
    // are at one place.
    bool points_welded = false;
    // How the file numbers its vertices in messages: OBJ from 1, PLY from 0.
    size_t numbered_from = 1;
    ImportReport report;

    size_t face_count() const { return face_ramp.size(); }
    // Ends the face whose corners were pushed since the last one.
    void end_face(int ramp)
    {
        face_start.push_back(static_cast<uint32_t>(corners.size()));
        face_ramp.push_back(ramp);
    }
};

// A file point in the viewer's axes (z up, the model's front toward the
// start camera, which looks along -y).
std::array<double, 3> turn_to_viewer_axes(const std::array<double, 3>& p, bool z_up);

// Makes the V10 model from what a reader read. On refusal (no faces, a
// coordinate that is not a finite number, a model too large for the
// coordinate range, or over the limits with simplify off) returns false
// with a message and leaves out untouched.
bool convert_mesh(SourceMesh mesh, const ImportOptions& options, ImportedModel& out, std::string& error);

// The report as one line per kind of warning, each starting "warning: ".
std::vector<std::string> describe_report(const ImportReport& report);

// The line that says what the simplification did.
std::string describe_simplification(const ImportReport& report, const Model& model);

// What the import says of a model before its counts, a line each: its
// warnings, what the simplification did (when it simplified) and the first
// view. Returns them; the number of warnings is the first of them.
std::vector<std::string> describe_import(const ImportedModel& imported, bool keep_origin, size_t& warnings);
