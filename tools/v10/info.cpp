// v10 info: what a V10 file holds, checked exactly as the viewer checks it.
#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/stat.h>

#include "platform/shown_path.h"
#include "scene/tables.h"
#include "scene/v10.h"
#include "tools/import/geometry/ear_clip.h"
#include "tools/model/model.h"
#include "tools/v10/cli.h"
#include "tools/v10/commands.h"

namespace {

// Reads one file into a Model with read_v10_file and prints a report from it, so a file that fails
// to load gets an error and no report. One pass over the polygons gathers the bytes they take up,
// how many there are of each size and ramp, and how many have no usable facing. The printing below
// draws on those tallies, and the byte total is compared with the size on disk to find trailing
// data.
constexpr const char* INFO = "info";
constexpr const char* USAGE =
    "Usage: v10 info FILE.v10\n"
    "\n"
    "Shows the counts, bounds, colour ramps and polygon sizes of a V10 file and\n"
    "checks it as the viewer does. Exit status 0 for a file the viewer loads,\n"
    "1 for one it refuses.\n";
// Indexed by ramp number modulo RAMP_COUNT, so it needs exactly that many names, in ramp order.
constexpr const char* RAMP_NAMES[] = {"basic colours", "light grey", "red",   "green",      "yellow", "blue-green",
                                      "slate blue",    "purple",     "brown", "dark grey",  "peach",  "grey",
                                      "blue",          "orange",     "pink",  "white"};
constexpr int VALUE_BYTES = 2;
constexpr int VERTEX_BYTES = 3 * VALUE_BYTES;
constexpr int RAMP_COUNT = 16;

}  // namespace

int v10_info(int argc, char** argv)
{
    std::string path;
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return EXIT_OK;
        } else if (!a.empty() && a[0] == '-') {
            return usage_error(INFO, "unknown option " + a, USAGE);
        } else if (path.empty()) {
            path = a;
        } else {
            return usage_error(INFO, "more than one file named", USAGE);
        }
    }
    if (path.empty())
        return usage_error(INFO, "no file named", USAGE);

    Model model;
    std::string error;
    if (!read_v10_file(path, model, error))
        return refuse(INFO, path + ": " + error);

    // Adds up the bytes the model occupies: a count, three values per vertex and a second count,
    // then for each polygon its indices and two more values. Four vertices and one quad give 2 +
    // 24 + 2 + 2 * (4 + 2) = 40 bytes.
    size_t used = VALUE_BYTES + VERTEX_BYTES * model.vertices.size() + VALUE_BYTES;
    // Ordered maps, so sizes and ramps print in ascending order.
    std::map<size_t, int> sizes;
    std::map<int, int> ramps;
    int edge_on = 0;
    for (const ModelPolygon& p : model.polygons) {
        used += VALUE_BYTES * (p.index.size() + 2);
        sizes[p.index.size()]++;
        ramps[p.color]++;
        // The viewer takes facing and normal from the first three vertices.
        std::vector<int> first(p.index.begin(), p.index.begin() + 3);
        // A zero normal means the three points lie in a line or coincide, even if later vertices
        // give the polygon an area. Taking three indices relies on each polygon having at least
        // that many.
        if (outline_normal(model.vertices, first) == std::array<long long, 3>{0, 0, 0})
            edge_on++;
    }
    struct stat st;
    // If stat fails, the computed size stands in, which also keeps the trailing-bytes note from
    // appearing.
    size_t file_size = stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : used;

    std::printf("%s: a V10 file the viewer loads (%zu bytes)\n", shown_path(path).c_str(), file_size);
    std::printf("  vertices  %zu of %d\n", model.vertices.size(), MAX_VERTICES);
    std::printf("  polygons  %zu of %d\n", model.polygons.size(), MAX_POLYGONS);
    if (!model.vertices.empty()) {
        // The bounds start from a real vertex, so an empty model has to skip this block.
        std::array<int, 3> lo = model.vertices[0], hi = model.vertices[0];
        for (const auto& v : model.vertices)
            for (int a = 0; a < 3; a++) {
                lo[a] = std::min(lo[a], v[a]);
                hi[a] = std::max(hi[a], v[a]);
            }
        std::printf("  bounds    x %d..%d, y %d..%d, z %d..%d\n", lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    }
    if (!sizes.empty()) {
        std::printf("  polygon sizes:");
        const char* sep = " ";
        for (const auto& [n, count] : sizes) {
            std::printf("%s%d of %zu vertices", sep, count, n);
            sep = ", ";
        }
        std::printf("\n  colour ramps:\n");
        for (const auto& [ramp, count] : ramps) {
            // Ramps past 15 wrap round: 19 is listed as 19 but named green, with the note that it
            // is drawn as ramp 3. Ramp 16 wraps to 0 and gets the no-shading note instead, because
            // that case is tested first.
            int r = ramp % RAMP_COUNT;
            std::string note = r == 0 ? " (ramp 0 does not shade)"
                               : ramp >= RAMP_COUNT ? " (drawn as ramp " + std::to_string(r) + ")"
                                                    : "";
            std::printf("    %3d %-14s %d polygon%s%s\n", ramp, RAMP_NAMES[r], count, count == 1 ? "" : "s",
                        note.c_str());
        }
    }
    if (edge_on > 0)
        std::printf("  note: %d polygon%s first three vertices in a line, so the viewer never draws %s\n", edge_on,
                    edge_on == 1 ? " has its" : "s have their", edge_on == 1 ? "it" : "them");
    // The comparison also guards the subtraction, which is unsigned and would wrap if the file
    // were the smaller.
    if (file_size > used)
        std::printf("  note: the %zu bytes after the last polygon are never read\n", file_size - used);
    return EXIT_OK;
}
