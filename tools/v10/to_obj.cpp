// v10 to-obj: a V10 model as Wavefront OBJ, with its material library when
// asked, written where -o points.
#include <cstdio>
#include <string>

#include "tools/model/command_files.h"
#include "tools/model/counted.h"
#include "tools/model/model.h"
#include "tools/model/obj_writer.h"
#include "tools/v10/cli.h"
#include "tools/v10/commands.h"

namespace {

// Loads a V10 model and writes it as OBJ text, preceded by a material library when --mtl is given.
// The arguments are settled first, then the model is read, then the output paths are checked, and
// only after that is anything written. A failure at any of these steps returns its status at once,
// so later files are not started. The closing summary goes to standard error because standard
// output may be carrying the OBJ itself.
constexpr const char* TO_OBJ = "to-obj";
constexpr const char* USAGE =
    "Usage: v10 to-obj IN.v10 -o OUT.obj [--mtl]\n"
    "\n"
    "Writes the model as Wavefront OBJ with y up, the usual axis of OBJ files.\n"
    "  --mtl   also write OUT.mtl with a material per colour ramp (its brightest\n"
    "          shade) and use it in OUT.obj\n"
    "OUT may be - for standard output (without --mtl).\n"
    "'v10 from-obj OUT.obj --scale 1 --keep-origin -o AGAIN.v10' gives the same polygons back.\n";

// The part after the last slash, or the whole path if there is none: "out/city.mtl" gives
// "city.mtl". The OBJ refers to its library by this bare name, so the pair can be moved together.
std::string base_name(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int v10_to_obj(int argc, char** argv)
{
    std::string in, out;
    bool with_mtl = false;
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return EXIT_OK;
        } else if (a == "-o") {
            if (i + 1 >= argc)
                return usage_error(TO_OBJ, "-o needs a file name", USAGE);
            // A repeated -o replaces the earlier one, whereas a second input is an error.
            out = argv[++i];
        } else if (a == "--mtl") {
            with_mtl = true;
        } else if (!a.empty() && a[0] == '-') {
            return usage_error(TO_OBJ, "unknown option " + a, USAGE);
        } else if (in.empty()) {
            in = a;
        } else {
            return usage_error(TO_OBJ, "more than one input named", USAGE);
        }
    }
    if (in.empty())
        return usage_error(TO_OBJ, "no V10 file named", USAGE);
    if (out.empty())
        return usage_error(TO_OBJ, "no output named (-o OUT.obj)", USAGE);
    // The library's path is derived from the output's name, and "-" gives none to work from.
    if (with_mtl && out == "-")
        return usage_error(TO_OBJ, "--mtl needs a named output (-o OUT.obj), not standard output", USAGE);
    Model model;
    std::string error;
    if (!read_v10_file(in, model, error))
        return refuse(TO_OBJ, in + ": " + error);
    // An empty path stands for no library: the check below skips it and the summary prints nothing
    // for it.
    std::string mtl = with_mtl ? mtl_path_for(out) : "";
    // Both paths are checked before either is written, so an unusable OBJ path is reported before
    // a library has been made for it.
    for (const std::string& path : {out, mtl})
        if (!path.empty())
            if (OutputResult checked = check_output(path, error); checked != OutputResult::written)
                return output_exit_status(TO_OBJ, checked, error);
    // The library goes first, so that if it fails no OBJ is written that refers to it. A nonzero
    // status is a failure and ends the command.
    if (with_mtl)
        if (int status = output_exit_status(TO_OBJ, write_output(mtl, mtl_text(model), error), error))
            return status;
    // Without --mtl the empty name tells obj_text that there is no library to refer to.
    if (int status = output_exit_status(TO_OBJ, write_output(out, obj_text(model, with_mtl ? base_name(mtl) : ""), error),
                                        error))
        return status;
    std::fprintf(stderr, "v10 %s: wrote %s%s%s: %s, %s\n", TO_OBJ, output_name(out).c_str(), with_mtl ? " and " : "",
                 mtl.c_str(), counted(model.vertices.size(), "vertex", "vertices").c_str(),
                 counted(model.polygons.size(), "polygon", "polygons").c_str());
    return EXIT_OK;
}
