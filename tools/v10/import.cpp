// v10 import: a model file of any format the import reads, turned into a
// V10 file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/shown_path.h"
#include "scene/tables.h"
#include "tools/import/assimp_read.h"
#include "tools/import/convert.h"
#include "tools/import/formats.h"
#include "tools/import/obj_read.h"
#include "tools/import/progress.h"
#include "tools/import/readers.h"
#include "tools/model/command_files.h"
#include "tools/model/counted.h"
#include "tools/model/safe_reads.h"
#include "tools/v10/cli.h"
#include "tools/v10/commands.h"
#include "tools/v10/import.h"
#include "tools/v10/import_options.h"

namespace {

// Shared with from-obj, whose note run_import appends after the last line here. The note opens
// with a newline, which sets it off by a blank line.
constexpr const char* USAGE =
    "Usage: v10 import MODEL -o OUT.v10 [--scale S | --fit UNITS] [--up y|z] [--turn DEG]\n"
    "                  [--flip-winding] [--one-sided] [--color N] [--keep-origin]\n"
    "                  [--max-vertices N] [--max-polygons N] [--no-simplify]\n"
    "       v10 import --formats\n"
    "\n"
    "Converts a model into a V10 file the viewer can load: Wavefront OBJ (.obj with\n"
    "its .mtl), glTF 2.0 (.gltf with its .bin and images, or .glb), STL (.stl, binary\n"
    "or ASCII) and PLY (.ply, binary or ASCII), and through assimp COLLADA, FBX, 3DS,\n"
    "Blender, LightWave, DirectX X, AC3D, AMF, ASE, glTF 1.0 and more, told apart by\n"
    "their content first, then their name.\n"
    "  --formats          list the formats this build reads, with their extensions\n"
    "  --scale S          multiply every coordinate by S\n"
    "  --fit UNITS        scale so that the longest side is UNITS long (default: the\n"
    "                     size that fills the first view from 1000 units away)\n"
    "  --up y|z           the file's vertical axis (default: y for OBJ and glTF, z for\n"
    "                     STL and PLY, the file's own or y for the others; the\n"
    "                     viewer's is z)\n"
    "  --turn DEG         turn the model DEG degrees about the vertical, counter-\n"
    "                     clockwise seen from above, after --up (-360..360; default:\n"
    "                     35 and seen from a little above when that shows clearly\n"
    "                     more of the model than the front view, else 0)\n"
    "  --flip-winding     the file's faces run clockwise seen from outside\n"
    "  --one-sided        no back faces: an open surface (a sheet, a shell) seen\n"
    "                     from behind in the first view stays unseen\n"
    "  --color N          colour ramp N (1..15) for every face, instead of the file's\n"
    "                     colours (faces without one get ramp 11, grey)\n"
    "  --keep-origin      keep the file's own position instead of placing the model\n"
    "                     on the ground in front of the start camera\n"
    "  --max-vertices N   simplify to at most N vertices (1..1000, default 1000)\n"
    "  --max-polygons N   simplify to at most N polygons (1..1000, default 1000)\n"
    "  --no-simplify      refuse a model over the limits instead of simplifying it\n"
    "Faces of more than 20 vertices and concave faces are split into convex pieces.\n"
    "A model over the limits is simplified (meshoptimizer), then neighbouring flat\n"
    "triangles of one colour are merged into convex polygons. Colours become the\n"
    "nearest palette ramp.\n";

// The table of --formats: the import's own readers, then assimp's.
void print_import_formats()
{
    std::printf("%-22s %s\n", "format", "extensions");
    // These readers are listed by hand, so a format added to them needs a row here too; assimp's
    // rows are asked for at run time.
    const std::pair<const char*, const char*> own[] = {
        {"OBJ", "obj"}, {"glTF 2.0", "gltf"}, {"GLB", "glb"}, {"STL", "stl"}, {"PLY", "ply"}};
    for (const auto& [name, extensions] : own)
        std::printf("%-22s %s\n", name, extensions);
    for (const AssimpFormat& f : assimp_formats())
        std::printf("%-22s %s (assimp)\n", f.name.c_str(), f.extensions.c_str());
}

// What the command line asks for. An empty in or out means that path has not been given yet, which
// parse_arguments relies on to spot a second input and a missing name.
struct Arguments {
    ImportOptions options;
    std::string in, out;
};

// Parses the options; returns -1 to go on, or the exit status.
int parse_arguments(const char* command, int argc, char** argv, const std::string& usage, Arguments& args)
{
    // Filled as options are read and judged only after the loop, so the check does not depend on
    // the order in which options were typed.
    ImportOptionsSeen seen;
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i], why;
        // The import options get the first look at each argument. The result is the number of
        // arguments used, 0 for one that is not theirs, or negative with the reason in why.
        if (int took = read_import_option(argc, argv, i, args.options, seen, why); took != 0) {
            if (took < 0)
                return usage_error(command, why, usage.c_str());
            // The loop adds the last step itself: an option with a value took 2, so i moves on by
            // 1 here and by 1 more in the loop.
            i += took - 1;
        } else if (a == "--help" || a == "-h") {
            std::fputs(usage.c_str(), stdout);
            // This is 0, not -1, so run_import ends here with success instead of going on to look
            // for a model.
            return EXIT_OK;
        } else if (a == "--formats") {
            // Acts as soon as it is reached, so no model or output has to be named, but a bad
            // argument before it is still refused.
            print_import_formats();
            return EXIT_OK;
        } else if (a == "-o") {
            if (i + 1 >= argc)
                return usage_error(command, "-o needs a file name", usage.c_str());
            args.out = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            // A model whose name begins with a dash has to be given with a folder, as in
            // ./-part.obj. The value of -o is not held to this, since it was consumed above.
            return usage_error(command, "unknown option " + a, usage.c_str());
        } else if (args.in.empty()) {
            args.in = a;
        } else {
            return usage_error(command, "more than one input named", usage.c_str());
        }
    }
    if (args.in.empty())
        return usage_error(command, "no model named", usage.c_str());
    if (args.out.empty())
        return usage_error(command, "no output named (-o OUT.v10)", usage.c_str());
    // Comes last, so a missing model or output is reported before options that do not go together.
    if (std::string why = check_import_options(seen); !why.empty())
        return usage_error(command, why, usage.c_str());
    // Exit statuses are 0 or more, which leaves -1 free to mean that the import should go on.
    return -1;
}

// Reports on standard error, which keeps the V10 bytes clean of it when the output is standard
// output. The import's own lines come first, then the line with the counts.
void print_summary(const char* command, const Arguments& args, const ImportedModel& imported)
{
    // Counted by describe_import while it makes the lines, so it can be used only after the loop.
    size_t warnings = 0;
    for (const std::string& line : describe_import(imported, args.options.keep_origin, warnings))
        std::fprintf(stderr, "v10 %s: %s: %s\n", command, shown_path(args.in).c_str(), shown_path(line).c_str());
    // Left without a newline, because the notes may still follow on the same line; the last fputs
    // ends it.
    std::fprintf(stderr, "v10 %s: wrote %s: %s, %s", command, output_name(args.out).c_str(),
                 counted(imported.model.vertices.size(), "vertex", "vertices").c_str(),
                 counted(imported.model.polygons.size(), "polygon", "polygons").c_str());
    std::vector<std::string> notes;
    if (imported.report.faces_split > 0)
        notes.push_back(std::to_string(imported.report.faces_split) + " faces split into convex pieces");
    if (warnings > 0)
        notes.push_back(counted(warnings, "warning", "warnings"));
    // The first note opens the bracket and later ones follow a semicolon, giving for example " (3
    // faces split into convex pieces; 2 warnings)". With no notes there is no bracket to close.
    for (size_t i = 0; i < notes.size(); i++)
        std::fprintf(stderr, "%s%s", i == 0 ? " (" : "; ", notes[i].c_str());
    std::fputs(notes.empty() ? "\n" : ")\n", stderr);
}

}  // namespace

// Runs both import and from-obj: parse, read the model, check the output, convert, write, report.
// Each step returns its own exit status on failure, and the output is written only once the whole
// conversion has succeeded. command is the name shown in messages.
int run_import(const char* command, int argc, char** argv, const char* obj_only_usage)
{
    // One pointer carries two things: the text to add to the usage, and, by not being null, the
    // order to read the file as OBJ.
    bool obj_only = obj_only_usage != nullptr;
    Arguments args;
    std::string usage = USAGE;
    if (obj_only)
        usage += obj_only_usage;
    int status = parse_arguments(command, argc, argv, usage, args);
    if (status >= 0)
        return status;
    std::string bytes, error;
    // The whole file is read into memory, up to MAX_MODEL_BYTES, because both the format detection
    // and the import work from its bytes.
    if (!read_regular_file(args.in, MAX_MODEL_BYTES, bytes, error))
        return refuse(command, error);
    // Checked before the conversion, so an output that cannot be used is refused without the wait
    // for a large model.
    if (OutputResult checked = check_output(args.out, error); checked != OutputResult::written)
        return output_exit_status(command, checked, error);
    // from-obj skips detection, so its input is read as OBJ whatever its name or content suggests.
    ModelFormat format = obj_only ? ModelFormat::obj : detect_format(bytes, args.in);
    // Every other format, and glTF 1.0, is read through assimp.
    bool through_assimp = format == ModelFormat::unknown ||
                          ((format == ModelFormat::gltf || format == ModelFormat::glb) && is_gltf_1(bytes));
    // import_model_bytes is given bytes and no path, so the folder in which to look for files
    // named by the model has to travel in the options.
    args.options.material_dir = folder_of(args.in);
    // Can be null, hence the test before finish.
    args.options.progress = terminal_progress("v10 " + std::string(command) + ": " + shown_path(args.in));
    ImportedModel imported;
    bool ok = through_assimp ? import_with_assimp(bytes, args.in, args.options, imported, error)
                             : import_model_bytes(bytes, format, args.options, imported, error);
    // Ended on failure as well as success, and before any further message, so that the refusal or
    // summary does not run into the progress display.
    if (args.options.progress)
        args.options.progress->finish();
    if (!ok)
        return refuse(command, args.in + ": " + error + "; nothing written");
    // The materials, buffers and images read are inputs too.
    if (int status = output_exit_status(command, write_v10_output(args.out, imported.model, error), error))
        return status;
    print_summary(command, args, imported);
    return EXIT_OK;
}

// The null means no extra usage text and a format detected from the file.
int v10_import(int argc, char** argv) { return run_import("import", argc, argv, nullptr); }
