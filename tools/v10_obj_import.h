// Turning Wavefront OBJ text into a model the viewer can load: axes, scale,
// placement in front of the start camera, colour ramps from the materials,
// and faces split into convex pieces within the viewer's capacities.
#pragma once

#include <string>
#include <vector>

#include "tools/v10_model.h"

// The longest side of an imported model, in model units, unless told otherwise.
constexpr double DEFAULT_FIT_UNITS = 4000;
// The ramp of faces without a material (light grey).
constexpr int DEFAULT_IMPORT_RAMP = 1;

struct ImportOptions {
    double scale = 0;                // > 0: multiply every coordinate by this
    double fit = DEFAULT_FIT_UNITS;  // used when scale is 0: the longest side in units
    bool z_up = false;               // the file's vertical axis is z, not y
    bool flip_winding = false;       // the file's faces run clockwise from outside
    int color = -1;                  // 0..255: this ramp for every face; -1: from materials
    bool keep_origin = false;        // keep the file's own position, do not place the model
    // Folder that mtllib names are read from; empty: no material file is read.
    std::string material_dir;
    // Material library text used instead, when material_dir is empty.
    std::string mtl_text;
};

// What was dropped or changed on the way, for the summary.
struct ImportReport {
    int degenerate_faces = 0;  // faces without area, dropped
    int faces_split = 0;       // faces cut into more than one polygon
    int lines_skipped = 0;     // l records; the viewer draws polygons only
    int points_skipped = 0;    // p records
    int vertices_merged = 0;   // vertices that fell on one whole-unit point
    std::vector<std::string> loader_warnings;  // the OBJ reader's own, each once
};

struct ImportedModel {
    Model model;
    ImportReport report;
};

// Converts OBJ text. Touches no file unless options.material_dir is set,
// so it can take any bytes at all.
// On refusal (unreadable text, bad indices, no faces, a model too large for
// the coordinate range or over the capacities) returns false with a message
// and leaves out untouched.
bool import_obj_text(const std::string& obj, const ImportOptions& options, ImportedModel& out, std::string& error);

// The report as one line per kind of warning, each starting "warning: ".
std::vector<std::string> describe_report(const ImportReport& report);
