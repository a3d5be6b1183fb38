// v10 from-obj: OBJ files read with tinyobjloader, turned into V10 models.
#include "tools/v10_obj_import.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <tiny_obj_loader.h>

#include "scene/tables.h"
#include "tools/ear_clip.h"
#include "tools/v10_cli.h"
#include "tools/v10_commands.h"

namespace {

// Converts OBJ text into a Model and runs the command around it. import_obj_text has tinyobjloader
// parse the text, checks every face index, scales and rounds the used vertices, places them,
// merges equal points and splits faces into convex polygons. The order matters: placing needs the
// rounded bounds, and faces are cleaned up only once merged vertex numbers exist. What was dropped
// or changed is gathered in an ImportReport, which describe_report turns into warning lines.
// v10_from_obj parses the options, checks the output before converting and writes the file only
// after a successful import.
constexpr const char* USAGE =
    "Usage: v10 from-obj IN.obj -o OUT.v10 [--scale S | --fit UNITS] [--up y|z] [--flip-winding]\n"
    "                    [--color N] [--keep-origin]\n"
    "\n"
    "Converts a Wavefront OBJ model into a V10 file the viewer can load.\n"
    "  --scale S       multiply every coordinate by S\n"
    "  --fit UNITS     scale so that the longest side is UNITS long (default 4000)\n"
    "  --up y|z        the file's vertical axis (default y; the viewer's is z)\n"
    "  --flip-winding  the file's faces run clockwise seen from outside\n"
    "  --color N       colour ramp N (1..15) for every face, instead of the materials\n"
    "  --keep-origin   keep the file's own position instead of placing the model\n"
    "                  in front of the start camera\n"
    "Faces of more than 20 vertices and concave faces are split into convex\n"
    "pieces. Materials become the palette ramp nearest their diffuse colour.\n";

// Placing: the model's front must fit the screen seen from the start camera.
// Half the screen width and the rows above and below the centre, less a margin,
// over the focal length of 256.
constexpr double FOCAL = 256;
constexpr double VISIBLE_HALF_WIDTH = 150;
constexpr double VISIBLE_ROWS_ABOVE = 110;
constexpr double MIN_PLACING_DISTANCE = 300;
constexpr size_t MAX_FACE_VERTICES = MAX_VERTICES;  // more can only repeat vertices
constexpr const char* COLOR_MATERIAL_PREFIX = "color_";
constexpr const char* DEGENERATE_WARNING = "Degenerated face found";

// A face as read: the file's vertex numbers and its material.
struct Face {
    // Numbers count from 0 here, while error messages add 1 to match the OBJ file's own counting.
    std::vector<int> vertex;
    // -1 when the face has no material; the colour choice then falls back to DEFAULT_IMPORT_RAMP.
    int material;
};

// A material named color_N, as v10 to-obj writes them, keeps ramp N exactly.
int ramp_of_material(const tinyobj::material_t& m)
{
    const std::string& name = m.name;
    size_t prefix = std::char_traits<char>::length(COLOR_MATERIAL_PREFIX);
    if (name.compare(0, prefix, COLOR_MATERIAL_PREFIX) == 0 && name.size() > prefix && name.size() <= prefix + 3 &&
        std::all_of(name.begin() + static_cast<long>(prefix), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // One to three digits reach this point, so atoi cannot overflow. "color_7" gives 7;
        // "color_300" is above 255 and falls through to the diffuse colour.
        int n = std::atoi(name.c_str() + prefix);
        if (n <= 255)
            return n;
    }
    constexpr double FULL = 255;
    // Diffuse values run from 0 to 1 and nearest_ramp expects 0 to 255: 0.5 becomes 127.5, and 1.5
    // is clamped to 255.
    auto channel = [&](double c) { return std::clamp(c, 0.0, 1.0) * FULL; };
    return nearest_ramp(channel(m.diffuse[0]), channel(m.diffuse[1]), channel(m.diffuse[2]));
}

// The reader's warnings, one line each, without the ones counted elsewhere.
void collect_warnings(const std::string& text, ImportReport& report)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line == ".")
            continue;
        // Counted before the duplicate test below, so each such line adds one even when the texts
        // are identical.
        if (line.find(DEGENERATE_WARNING) != std::string::npos) {
            report.degenerate_faces++;
            continue;
        }
        // A warning repeated for many faces is kept once, in the order of first appearance.
        if (std::find(report.loader_warnings.begin(), report.loader_warnings.end(), line) ==
            report.loader_warnings.end())
            report.loader_warnings.push_back(line);
    }
}

// The y-up case maps (1, 2, 3) to (-1, 3, 2). It is a pure rotation, not a mirror image, so the
// winding of the faces survives and needs no correction.
std::array<double, 3> to_model_axes(const std::vector<tinyobj::real_t>& v, int i, bool z_up)
{
    double x = v[3 * i], y = v[3 * i + 1], z = v[3 * i + 2];
    // y up: a turn that takes up to +z and the file's front (+z) toward the
    // start camera (+y), so the model faces the viewer as it faced its author.
    return z_up ? std::array<double, 3>{x, y, z} : std::array<double, 3>{-x, z, y};
}

// Rounds to a whole number and tests the range while still in double, because converting an
// out-of-range double to int is undefined. Infinity and NaN fail here too, which also catches
// coordinates that overflowed in scaling.
bool whole_units(double v, int& out)
{
    double r = std::nearbyint(v);
    if (!std::isfinite(r) || r < COORD_MIN || r > COORD_MAX)
        return false;
    out = static_cast<int>(r);
    return true;
}

}  // namespace

// Works on text alone apart from the material files, and fills out only at the very end; each
// failure returns false with error set and out untouched.
bool import_obj_text(const std::string& obj, const ImportOptions& options, ImportedModel& out, std::string& error)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    std::istringstream stream(obj);
    tinyobj::MaterialFileReader file_reader(options.material_dir);
    std::istringstream mtl_stream(options.mtl_text);
    tinyobj::MaterialStreamReader text_reader(mtl_stream);
    // A material folder wins over material text given directly. With neither there is no reader,
    // materials stays empty and faces take options.color or the default ramp.
    tinyobj::MaterialReader* reader = !options.material_dir.empty() ? static_cast<tinyobj::MaterialReader*>(&file_reader)
                                      : !options.mtl_text.empty()   ? &text_reader
                                                                    : nullptr;
    // The first false turns off the loader's triangulation, so faces arrive whole and split_convex
    // decides how to cut them.
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, reader, false, false)) {
        error = err.empty() ? "the OBJ text cannot be read" : err;
        while (!error.empty() && (error.back() == '\n' || error.back() == '.'))
            error.pop_back();
        return false;
    }
    ImportReport report;
    collect_warnings(warn, report);
    // err can hold text even when loading succeeded, so it is reported like the warnings.
    collect_warnings(err, report);
    // The reader notes indices past the end as a warning; they are refused below.
    std::erase_if(report.loader_warnings, [](const std::string& w) { return w.find("out of bounds") != std::string::npos; });

    int file_vertices = static_cast<int>(attrib.vertices.size() / 3);
    std::vector<Face> faces;
    for (const tinyobj::shape_t& shape : shapes) {
        const tinyobj::mesh_t& mesh = shape.mesh;
        report.lines_skipped += static_cast<int>(shape.lines.num_line_vertices.size());
        report.points_skipped += static_cast<int>(shape.points.indices.size());
        // Indices of all faces in a shape lie in one flat list; at is where the current face
        // starts.
        size_t at = 0;
        for (size_t f = 0; f < mesh.num_face_vertices.size(); f++) {
            size_t n = mesh.num_face_vertices[f];
            if (at + n > mesh.indices.size()) {
                error = "a face has more vertices than the OBJ reader can count (255)";
                return false;
            }
            Face face{{}, f < mesh.material_ids.size() ? mesh.material_ids[f] : -1};
            for (size_t k = 0; k < n; k++) {
                int v = mesh.indices[at + k].vertex_index;
                // Every index is checked here, so the later code can use vertex numbers as
                // subscripts without testing them again.
                if (v < 0 || v >= file_vertices) {
                    error = "face " + std::to_string(faces.size() + 1) + " names vertex " + std::to_string(v + 1) +
                            ", but the file has " + std::to_string(file_vertices) + " vertices";
                    return false;
                }
                face.vertex.push_back(v);
            }
            at += n;
            faces.push_back(std::move(face));
        }
        // The counts must use up the index list exactly. A 260-vertex face whose count wrapped at
        // 256 would be recorded as 4 and leave 256 indices over.
        if (at != mesh.indices.size()) {
            error = "a face has more vertices than the OBJ reader can count (255)";
            return false;
        }
    }
    if (faces.empty()) {
        error = "the OBJ text has no faces";
        return false;
    }

    // Bounds of the vertices that faces use, in the viewer's axes.
    std::vector<bool> used(file_vertices, false);
    for (const Face& f : faces)
        for (int v : f.vertex)
            used[v] = true;
    // Infinite starting bounds let the first used vertex set both ends. Unused vertices are left
    // out, so a stray point cannot shrink or shift the model.
    std::array<double, 3> lo{HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int v = 0; v < file_vertices; v++) {
        if (!used[v])
            continue;
        auto p = to_model_axes(attrib.vertices, v, options.z_up);
        for (int a = 0; a < 3; a++) {
            if (!std::isfinite(p[a])) {
                error = "vertex " + std::to_string(v + 1) + " is not a finite number";
                return false;
            }
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    double longest = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    double scale = options.scale;
    // Scale 0 or less means that none was given, so it comes from the longest side: with fit 4000,
    // a model 2 units long gets scale 2000. A single point has no side to divide by and is
    // refused.
    if (scale <= 0) {
        if (!(longest > 0) || !std::isfinite(longest)) {
            error = "the model has no extent to fit";
            return false;
        }
        scale = options.fit / longest;
    }

    // Scale and round; the placing offset is a whole number, so it moves
    // every vertex exactly.
    std::vector<std::array<double, 3>> scaled(file_vertices);
    // Bounds are taken again after rounding because the placing below must work from the
    // coordinates that are really stored.
    std::array<double, 3> slo{HUGE_VAL, HUGE_VAL, HUGE_VAL}, shi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int v = 0; v < file_vertices; v++) {
        if (!used[v])
            continue;
        auto p = to_model_axes(attrib.vertices, v, options.z_up);
        for (int a = 0; a < 3; a++) {
            scaled[v][a] = std::nearbyint(p[a] * scale);
            slo[a] = std::min(slo[a], scaled[v][a]);
            shi[a] = std::max(shi[a], scaled[v][a]);
        }
    }
    std::array<double, 3> offset{0, 0, 0};
    if (!options.keep_origin) {
        double width = shi[0] - slo[0], height = shi[2] - slo[2];
        // Takes the largest of three distances: one for the width, one for the height and a fixed
        // minimum. A width of 4000 alone asks for 2000 * 256 / 150, about 3413 units.
        double distance = std::max({width / 2 * FOCAL / VISIBLE_HALF_WIDTH,
                                    (height + GROUND_Z) * FOCAL / VISIBLE_ROWS_ABOVE, MIN_PLACING_DISTANCE});
        // Centres the model on x = 0, to the nearest whole unit.
        offset[0] = -std::nearbyint((slo[0] + shi[0]) / 2);
        // The side with the largest y, which is the one nearest the camera, lands at the chosen
        // distance; the rest of the model extends away from there.
        offset[1] = std::nearbyint(START_CAMERA_Y - distance) - shi[1];
        // Puts the lowest point exactly on GROUND_Z.
        offset[2] = GROUND_Z - slo[2];
    }

    // The used vertices in file order, one per whole-unit point.
    Model model;
    std::map<std::array<int, 3>, int> point_id;
    // Maps file vertex numbers to model vertex numbers. Entries of unused vertices stay -1 and are
    // not read, since faces name only used ones.
    std::vector<int> merged_id(file_vertices, -1);
    for (int v = 0; v < file_vertices; v++) {
        if (!used[v])
            continue;
        std::array<int, 3> p;
        for (int a = 0; a < 3; a++) {
            if (!whole_units(scaled[v][a] + offset[a], p[a])) {
                error = "the model does not fit the coordinate range -32768..32767 at scale " + std::to_string(scale) +
                        "; give a smaller --scale or --fit";
                return false;
            }
        }
        // try_emplace adds the point under the next free number or finds the earlier one. Either
        // way it->second is the number to use, so vertices that round to the same point share an
        // entry.
        auto [it, fresh] = point_id.try_emplace(p, static_cast<int>(model.vertices.size()));
        if (fresh)
            model.vertices.push_back(p);
        else
            report.vertices_merged++;
        merged_id[v] = it->second;
    }
    // Checked after merging, so a file with more vertices than the limit still passes if enough of
    // them are unused or coincide.
    if (model.vertices.size() > MAX_VERTICES) {
        error = "the model has " + std::to_string(model.vertices.size()) + " vertices, but the viewer takes at most " +
                std::to_string(MAX_VERTICES);
        return false;
    }

    for (size_t fi = 0; fi < faces.size(); fi++) {
        const Face& f = faces[fi];
        if (f.vertex.size() > MAX_FACE_VERTICES) {
            error = "face " + std::to_string(fi + 1) + " has " + std::to_string(f.vertex.size()) +
                    " vertices, more than a model can hold (" + std::to_string(MAX_VERTICES) + ")";
            return false;
        }
        // Merging can put the same number side by side, which would make an edge of no length.
        // Merged numbers 4 4 7 9 4 become 4 7 9 4 here, and the loop below drops the closing 4.
        std::vector<int> loop;
        for (int v : f.vertex)
            if (loop.empty() || loop.back() != merged_id[v])
                loop.push_back(merged_id[v]);
        while (loop.size() > 1 && loop.front() == loop.back())
            loop.pop_back();
        // Reversed before the split, so the pieces are cut from the corrected outline.
        if (options.flip_winding)
            std::reverse(loop.begin(), loop.end());
        std::vector<std::vector<int>> pieces;
        // Fewer than three corners leave pieces empty, and the face is then counted as degenerate.
        if (loop.size() >= 3)
            pieces = split_convex(model.vertices, loop, MAX_POLY_VERTS);
        // --color overrides everything, then comes the face's material, then the default ramp.
        int color = options.color >= 0 ? options.color
                    : f.material >= 0 && f.material < static_cast<int>(materials.size())
                        ? ramp_of_material(materials[f.material])
                        : DEFAULT_IMPORT_RAMP;
        int kept = 0;
        for (std::vector<int>& piece : pieces) {
            // A piece for which no corner can be chosen is dropped. The others are moved into the
            // model, so the piece must not be used after the push.
            if (!rotate_to_widest_corner(model.vertices, piece))
                continue;
            model.polygons.push_back({std::move(piece), color});
            kept++;
        }
        // Counts faces, not pieces: a face is degenerate only if no piece survived, and split only
        // if at least two did.
        if (kept == 0)
            report.degenerate_faces++;
        else if (kept > 1)
            report.faces_split++;
    }
    if (model.polygons.empty()) {
        error = "every face of the model is degenerate";
        return false;
    }
    // Splitting can raise the polygon count well above the number of faces read, so the limits are
    // tested on the finished model.
    if (!model_fits(model, error))
        return false;
    out.model = std::move(model);
    out.report = std::move(report);
    return true;
}

std::vector<std::string> describe_report(const ImportReport& report)
{
    std::vector<std::string> lines;
    // Counts of zero produce no line, so a clean import yields an empty list.
    auto count = [&](int n, const char* what) {
        if (n > 0)
            lines.push_back("warning: " + std::to_string(n) + " " + what);
    };
    count(report.degenerate_faces, report.degenerate_faces == 1 ? "degenerate face dropped" : "degenerate faces dropped");
    count(report.lines_skipped, report.lines_skipped == 1 ? "line skipped (only faces are drawn)" : "lines skipped (only faces are drawn)");
    count(report.points_skipped, report.points_skipped == 1 ? "point skipped (only faces are drawn)" : "points skipped (only faces are drawn)");
    count(report.vertices_merged, report.vertices_merged == 1 ? "vertex merged with another at the same whole-unit point" : "vertices merged with others at the same whole-unit points");
    for (const std::string& w : report.loader_warnings)
        lines.push_back("warning: " + w);
    return lines;
}

namespace {

constexpr const char* FROM_OBJ = "from-obj";
// 256 MiB, or 268435456 bytes.
constexpr size_t MAX_OBJ_BYTES = size_t{256} << 20;

// Keeps the slash, so "models/a.obj" gives "models/" and "/a.obj" gives "/"; a bare name gives
// ".".
std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

// argv starts at the first argument after the subcommand, hence the loop from 0. Options and the
// input name may come in any order, and a repeated option takes its last value.
int v10_from_obj(int argc, char** argv)
{
    ImportOptions options;
    std::string in, out;
    bool scale_given = false, fit_given = false;
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i];
        // Tested before argv[i + 1] is read. Each option with a value then steps i past it, so the
        // value is not taken for an option or a second input.
        bool has_value = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return EXIT_OK;
        } else if (a == "-o") {
            if (!has_value)
                return usage_error(FROM_OBJ, "-o needs a file name", USAGE);
            out = argv[++i];
        } else if (a == "--scale" || a == "--fit") {
            double v;
            if (!has_value || !parse_positive_number(argv[i + 1], v))
                return usage_error(FROM_OBJ, a + " takes a number above 0", USAGE);
            (a == "--scale" ? options.scale : options.fit) = v;
            (a == "--scale" ? scale_given : fit_given) = true;
            i++;
        } else if (a == "--up") {
            // A missing value becomes an empty string, which fails the test below like any wrong
            // axis.
            std::string axis = has_value ? argv[i + 1] : "";
            if (axis != "y" && axis != "z")
                return usage_error(FROM_OBJ, "--up takes y or z", USAGE);
            options.z_up = axis == "z";
            i++;
        } else if (a == "--flip-winding") {
            options.flip_winding = true;
        } else if (a == "--keep-origin") {
            options.keep_origin = true;
        } else if (a == "--color") {
            long v;
            if (!has_value || !parse_int_argument(argv[i + 1], 0, 255, v))
                return usage_error(FROM_OBJ, "--color takes a ramp number from 0 to 255 (1..15 shade)", USAGE);
            options.color = static_cast<int>(v);
            i++;
        } else if (!a.empty() && a[0] == '-') {
            return usage_error(FROM_OBJ, "unknown option " + a, USAGE);
        } else if (in.empty()) {
            in = a;
        } else {
            return usage_error(FROM_OBJ, "more than one input named", USAGE);
        }
    }
    if (in.empty())
        return usage_error(FROM_OBJ, "no OBJ file named", USAGE);
    if (out.empty())
        return usage_error(FROM_OBJ, "no output named (-o OUT.v10)", USAGE);
    // Separate flags are needed because options.fit has a default, so its value cannot show
    // whether --fit was given.
    if (scale_given && fit_given)
        return usage_error(FROM_OBJ, "give --scale or --fit, not both", USAGE);

    std::string text, error;
    if (!read_whole_file(in, MAX_OBJ_BYTES, text, error))
        return refuse(FROM_OBJ, error);
    // An unusable output is reported before the conversion is done, not after it.
    if (OutputResult checked = check_output(out, error); checked != OutputResult::written)
        return output_exit_status(FROM_OBJ, checked, error);
    // Material files named in the OBJ are looked up relative to its own folder, not the current
    // one.
    options.material_dir = folder_of(in);
    ImportedModel imported;
    if (!import_obj_text(text, options, imported, error))
        return refuse(FROM_OBJ, in + ": " + error + "; nothing written");
    for (const std::string& line : describe_report(imported.report))
        std::fprintf(stderr, "v10 %s: %s: %s\n", FROM_OBJ, in.c_str(), line.c_str());
    // Any status other than 0 ends the command here, so the summary below appears only once the
    // output is written.
    if (int status = output_exit_status(FROM_OBJ, write_v10_output(out, imported.model, error), error))
        return status;
    std::fprintf(stderr, "v10 %s: wrote %s: %zu vertices, %zu polygons", FROM_OBJ, output_name(out).c_str(),
                 imported.model.vertices.size(), imported.model.polygons.size());
    if (imported.report.faces_split > 0)
        std::fprintf(stderr, " (%d faces split into convex pieces)", imported.report.faces_split);
    std::fputs("\n", stderr);
    return EXIT_OK;
}
