// v10 city: builds the procedural city for the options given and writes it
// as a V10 file, with a line saying what it holds.
#include <algorithm>
#include <cstdio>
#include <string>

#include "scene/tables.h"
#include "tools/model/city.h"
#include "tools/model/command_files.h"
#include "tools/model/counted.h"
#include "tools/v10/cli.h"
#include "tools/v10/commands.h"

namespace {

constexpr const char* CITY = "city";
constexpr const char* USAGE =
    "Usage: v10 city [--seed N] [--blocks N] [--max-polygons N] [--max-vertices N] -o OUT.v10\n"
    "\n"
    "Builds a city of streets and buildings for the viewer. The same options\n"
    "always give the same file.\n"
    "  --seed N          which city (default 1)\n"
    "  --blocks N        blocks along each side, 1..12 (default 7, fewer if the limits need it)\n"
    "  --max-polygons N  at most N polygons, 1..1000 (default 1000)\n"
    "  --max-vertices N  at most N vertices, 1..1000 (default 1000)\n"
    "  -o OUT.v10        where the city goes; - for standard output\n";

// Gives the smallest and largest coordinate on each axis as text. Vertices with x of 5 and -3
// begin it "x -3..5".
std::string bounds_text(const Model& m)
{
    // The limits start reversed, so the first vertex replaces both of them. A model without
    // vertices would show them as they stand here, COORD_MAX..COORD_MIN.
    std::array<int, 3> lo{COORD_MAX, COORD_MAX, COORD_MAX}, hi{COORD_MIN, COORD_MIN, COORD_MIN};
    for (const auto& v : m.vertices)
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    // Six ints of at most 11 characters and 16 of fixed text come to 82, so the text is not cut.
    char text[160];
    std::snprintf(text, sizeof text, "x %d..%d, y %d..%d, z %d..%d", lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    return text;
}

}  // namespace

// Every argument is checked before the city is built, and the city is built before the output is
// written, so a usage error or a failed build leaves the output alone. The summary comes only
// after a successful write.
int v10_city(int argc, char** argv)
{
    CityOptions options;
    std::string out;
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        long long v = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return EXIT_OK;
        } else if (a == "-o") {
            if (!has_value)
                return usage_error(CITY, "-o needs a file name", USAGE);
            // Taken as it stands, even with a leading dash, which lets "-o -" through. A later -o
            // replaces an earlier one.
            out = argv[++i];
        } else if (a == "--seed") {
            // has_value is tested first, so argv[i + 1] is never read past the last argument. The
            // range check makes the cast to uint32_t exact.
            if (!has_value || !parse_int_argument(argv[i + 1], 0, UINT32_MAX, v))
                return usage_error(CITY, "--seed takes a whole number from 0 to 4294967295", USAGE);
            options.seed = static_cast<uint32_t>(v);
            i++;
        } else if (a == "--blocks") {
            // The 12 is also spelled out in this message and in USAGE, so a change of
            // MAX_CITY_BLOCKS has to reach both.
            if (!has_value || !parse_int_argument(argv[i + 1], 1, MAX_CITY_BLOCKS, v))
                return usage_error(CITY, "--blocks takes a whole number from 1 to 12", USAGE);
            options.blocks = static_cast<int>(v);
            i++;
        } else if (a == "--max-polygons" || a == "--max-vertices") {
            // The flag picks the limit to check against and, below, the field that is set.
            bool polygons = a == "--max-polygons";
            if (!has_value || !parse_int_argument(argv[i + 1], 1, polygons ? MAX_POLYGONS : MAX_VERTICES, v))
                return usage_error(CITY, a + " takes a whole number from 1 to 1000", USAGE);
            (polygons ? options.max_polygons : options.max_vertices) = static_cast<int>(v);
            i++;
        } else {
            return usage_error(CITY, (a[0] == '-' ? "unknown option " : "unexpected argument ") + a, USAGE);
        }
    }
    if (out.empty())
        return usage_error(CITY, "no output named (-o OUT.v10)", USAGE);
    Model city;
    std::string error;
    if (!generate_city(options, city, error))
        return refuse(CITY, error + "; nothing written");
    // The write fills error, which is passed on by reference, so its text is there when the status
    // is worked out. EXIT_OK is 0 and falls through to the summary.
    if (int status = output_exit_status(CITY, write_v10_output(out, city, error), error))
        return status;
    // On standard error, so that with "-o -" the line does not mix with the file's bytes.
    std::fprintf(stderr, "v10 %s: wrote %s: seed %u, %s, %s, %s\n", CITY, output_name(out).c_str(), options.seed,
                 counted(city.vertices.size(), "vertex", "vertices").c_str(),
                 counted(city.polygons.size(), "polygon", "polygons").c_str(), bounds_text(city).c_str());
    return EXIT_OK;
}
