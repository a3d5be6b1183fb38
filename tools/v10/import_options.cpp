// v10 import's options for the conversion.
#include "tools/v10/import_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "scene/tables.h"
#include "tools/v10/cli.h"

namespace {

// Matches one command-line word at a time against the conversion options and stores the parsed
// value in options. The caller steps on by the returned count and passes the same options and seen
// to each call. A value is parsed and range-checked before it is stored, so a refused one leaves
// both unchanged. Giving both --scale and --fit shows only in seen, which is checked once reading
// is done, so their order does not matter.
constexpr long long MIN_LIMIT = 1;
constexpr double FULL_TURN_DEGREES = 360;

// Degrees of --turn: a decimal number within a turn either way.
bool parse_turn(const char* text, double& out)
{
    char* stop = nullptr;
    errno = 0;
    double v = std::strtod(text, &stop);
    // strtod skips leading spaces and stops at the first character it cannot use, so " 90" is
    // caught by the first character and "90x" by what stop points at. The finite test turns away
    // "nan" and "inf", which strtod accepts.
    if (stop == text || *stop || std::isspace(static_cast<unsigned char>(text[0])) || errno == ERANGE ||
        !std::isfinite(v) || std::abs(v) > FULL_TURN_DEGREES)
        return false;
    out = v + 0.0;  // -0 is 0
    return true;
}

}  // namespace

int read_import_option(int argc, char** argv, int i, ImportOptions& options, ImportOptionsSeen& seen,
                       std::string& why)
{
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    // A missing value reads as "", which the axis test for --up refuses without looking at
    // has_value.
    const char* value = has_value ? argv[i + 1] : "";
    if (a == "--scale" || a == "--fit") {
        double v;
        if (!has_value || !parse_positive_number(value, v)) {
            why = a + " takes a number above 0";
            return -1;
        }
        (a == "--scale" ? options.scale : options.fit) = v;
        (a == "--scale" ? seen.scale : seen.fit) = true;
        return 2;
    }
    if (a == "--up") {
        std::string axis = value;
        if (axis != "y" && axis != "z") {
            why = "--up takes y or z";
            return -1;
        }
        options.z_up = axis == "z";
        return 2;
    }
    if (a == "--turn") {
        double v;
        if (!has_value || !parse_turn(value, v)) {
            why = "--turn takes a number of degrees from -360 to 360";
            return -1;
        }
        options.turn = v;
        return 2;
    }
    if (a == "--flip-winding")
        options.flip_winding = true;
    else if (a == "--one-sided")
        options.one_sided = true;
    else if (a == "--keep-origin")
        options.keep_origin = true;
    else if (a == "--no-simplify")
        options.simplify = false;
    // These options take no value, so one word is used up.
    if (a == "--flip-winding" || a == "--one-sided" || a == "--keep-origin" || a == "--no-simplify")
        return 1;
    if (a == "--color") {
        long long v;
        if (!has_value || !parse_int_argument(value, FIRST_SHADED_RAMP, LAST_SHADED_RAMP, v)) {
            why = "--color takes a ramp number from 1 to 15";
            return -1;
        }
        // The range check has already bounded v, so narrowing to int loses nothing.
        options.color = static_cast<int>(v);
        return 2;
    }
    if (a == "--max-vertices" || a == "--max-polygons") {
        long long v;
        long long most = a == "--max-vertices" ? MAX_VERTICES : MAX_POLYGONS;
        if (!has_value || !parse_int_argument(value, MIN_LIMIT, most, v)) {
            why = a + " takes a whole number from 1 to " + std::to_string(most);
            return -1;
        }
        (a == "--max-vertices" ? options.max_vertices : options.max_polygons) = static_cast<int>(v);
        return 2;
    }
    // Nothing was stored, so the caller can try the word as one of its own.
    return 0;
}

std::string check_import_options(const ImportOptionsSeen& seen)
{
    return seen.scale && seen.fit ? "give --scale or --fit, not both" : "";
}
