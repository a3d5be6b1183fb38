// v10 render: one frame of the viewer's own pipeline, from any camera.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "media/png.h"
#include "pipeline/pipeline.h"
#include "scene/trig.h"
#include "tools/model/command_files.h"
#include "tools/model/model.h"
#include "tools/v10/cli.h"
#include "tools/v10/commands.h"

namespace {

// Draws a single frame through state shared with the viewer's pipeline. The options write straight
// into the global camera, the model is loaded and the scene made ready, and render_frame then
// leaves palette indices in back_buffer. Those become either raw bytes or a PNG, built whole in
// memory before the output is written. The steps must keep this order, since each works on what
// the one before left in the globals.
constexpr const char* USAGE =
    "Usage: v10 render MODEL.v10 [--at X Y Z] [--yaw A] [--pitch A] [--roll A] (-o OUT.png | --raw OUT)\n"
    "\n"
    "Draws one frame of MODEL with the viewer's pipeline.\n"
    "  --at X Y Z   camera position in model units (default 0 1024 0)\n"
    "  --yaw A      heading 0..1023 (default 0); --pitch and --roll likewise\n"
    "               (a pitch of 1..255 looks up from the heading, 1023 down to 769 down)\n"
    "  -o OUT.png   write an 8-bit indexed PNG with the palette\n"
    "  --raw OUT    write the 64000 palette indices as they are\n"
    "OUT may be - for standard output.\n";

// The range of a signed 32-bit number with 16 fraction bits; the upper end is one step of 1/65536
// short of 32768.
constexpr double FIXED_MIN = -32768.0;
constexpr double FIXED_MAX = 32767.0 + 65535.0 / 65536.0;

constexpr const char* COMMAND = "render";

// Hides the shared usage_error inside this namespace, so the shared one has to be called with a
// leading ::.
int usage_error(const std::string& why) { return ::usage_error(COMMAND, why, USAGE); }

bool parse_position(const char* text, Fixed& out)
{
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (end == text || *end || errno == ERANGE || !std::isfinite(v) || v < FIXED_MIN || v > FIXED_MAX)
        return false;
    // Rounds to the nearest fixed-point step rather than cutting towards zero. The cap below
    // matters because converting a double too large for the integer type is undefined.
    double scaled = std::nearbyint(v * FIXED_SCALE);
    if (scaled > 2147483647.0)
        scaled = 2147483647.0;
    out = static_cast<Fixed>(scaled);
    return true;
}

// Angles outside one turn are refused, not wrapped, and out is left alone on failure.
bool parse_angle(const char* text, Angle& out)
{
    long long v;
    if (!parse_int_argument(text, 0, ANGLE_STEPS - 1, v))
        return false;
    out = static_cast<Angle>(v);
    return true;
}

}  // namespace

int v10_render(int argc, char** argv)
{
    const char* model = nullptr;
    std::string png_path, raw_path;
    // The defaults must be set before the loop, or they would overwrite what the options choose.
    init_camera();
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i];
        // True when n more words follow the current one. With argc 5 and --at at index 2, need(3)
        // tests 5 < 5 and fails, as just two words are left.
        auto need = [&](int n) { return i + n < argc; };
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return EXIT_OK;
        } else if (a == "--at") {
            if (!need(3))
                return usage_error("--at needs three numbers");
            // A bad third number leaves x and y already changed, which does no harm because the
            // command ends here.
            if (!parse_position(argv[i + 1], camera.x) || !parse_position(argv[i + 2], camera.y) ||
                !parse_position(argv[i + 3], camera.z))
                return usage_error("--at takes three numbers from -32768 to 32767.99");
            // Steps over the numbers so that a negative one such as -200 is not taken for an
            // option; the loop's own increment passes --at itself.
            i += 3;
        } else if (a == "--yaw" || a == "--pitch" || a == "--roll") {
            // The reference lets one branch parse straight into whichever camera field was named.
            Angle& angle = a == "--yaw" ? camera.yaw : a == "--pitch" ? camera.pitch : camera.roll;
            if (!need(1) || !parse_angle(argv[i + 1], angle))
                return usage_error(a + " takes a whole number from 0 to 1023");
            i++;
        } else if (a == "-o" || a == "--raw") {
            if (!need(1))
                return usage_error(a + " needs a file name");
            (a == "-o" ? png_path : raw_path) = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return usage_error("unknown option " + a);
        } else if (!model) {
            model = argv[i];
        } else {
            return usage_error("more than one model named");
        }
    }
    if (!model)
        return usage_error("no model named");
    // Equal emptiness means that both outputs were given or neither was.
    if (png_path.empty() == raw_path.empty())
        return usage_error("give exactly one of -o OUT.png and --raw OUT");

    std::string error;
    if (!load_v10_input(model, error))
        return refuse(COMMAND, std::string(model) + ": " + error);
    ready_scene();
    render_frame();

    // The raw branch takes its length from sizeof, which works only while back_buffer is an array
    // and not a pointer.
    std::string bytes;
    if (png_path.empty())
        bytes.assign(reinterpret_cast<const char*>(back_buffer), sizeof back_buffer);
    else if (!encode_indexed_png(back_buffer, SCREEN_WIDTH, SCREEN_HEIGHT, palette, bytes, error))
        return refuse(COMMAND, "cannot make the PNG: " + error);
    OutputResult written = write_output(png_path.empty() ? raw_path : png_path, bytes, error);
    return output_exit_status(COMMAND, written, error);
}
