// v10 to-obj: a V10 model as Wavefront OBJ, with a material per colour ramp,
// so it opens in other 3D tools and comes back through from-obj unchanged.
#include <cstdio>
#include <map>
#include <set>

#include "tools/v10_cli.h"
#include "tools/v10_commands.h"
#include "tools/v10_files.h"
#include "tools/v10_model.h"
#include "tools/v10_obj_export.h"

namespace {

constexpr const char* TO_OBJ = "to-obj";
constexpr const char* USAGE =
    "Usage: v10 to-obj IN.v10 -o OUT.obj [--mtl]\n"
    "\n"
    "Writes the model as Wavefront OBJ with y up, the usual axis of OBJ files.\n"
    "  --mtl   also write OUT.mtl with a material per colour ramp (its brightest\n"
    "          shade) and use it in OUT.obj\n"
    "OUT may be - for standard output (without --mtl).\n"
    "'v10 from-obj OUT.obj --scale 1 --keep-origin -o AGAIN.v10' gives the same polygons back.\n";
constexpr double FULL = 255;

std::string material_name(int ramp) { return std::string("color_").append(std::to_string(ramp)); }

std::string base_name(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string mtl_path_for(const std::string& obj_path)
{
    const std::string ext = ".obj";
    if (obj_path.size() > ext.size() && obj_path.compare(obj_path.size() - ext.size(), ext.size(), ext) == 0)
        return obj_path.substr(0, obj_path.size() - ext.size()) + ".mtl";
    return obj_path + ".mtl";
}

std::string obj_text(const Model& model, const std::string& mtl_name)
{
    std::string out = "# V10 model: " + std::to_string(model.vertices.size()) + " vertices, " +
                      std::to_string(model.polygons.size()) + " polygons; y up, faces counter-clockwise from outside\n";
    if (!mtl_name.empty())
        out += "mtllib " + mtl_name + "\n";
    char line[96];
    // The viewer's axes (z up, looking along -y) turned into y up: the
    // inverse of from-obj's turn.
    for (const auto& v : model.vertices) {
        std::snprintf(line, sizeof line, "v %d %d %d\n", -v[0], v[2], v[1]);
        out += line;
    }
    int current = -1;
    for (const ModelPolygon& p : model.polygons) {
        if (!mtl_name.empty() && p.color != current) {
            current = p.color;
            out.append("usemtl ").append(material_name(current)).append("\n");
        }
        out += "f";
        for (int i : p.index)
            out.append(" ").append(std::to_string(i + 1));
        out += "\n";
    }
    return out;
}

std::string mtl_text(const Model& model)
{
    std::set<int> ramps;
    for (const ModelPolygon& p : model.polygons)
        ramps.insert(p.color);
    std::string out = "# Colour ramps of a V10 model, each as its brightest shade\n";
    char line[96];
    for (int r : ramps) {
        auto c = ramp_color(r);
        std::snprintf(line, sizeof line, "Kd %.4f %.4f %.4f\n", c[0] / FULL, c[1] / FULL, c[2] / FULL);
        out += "\nnewmtl ";
        out += material_name(r);
        out += "\n";
        out += line;
    }
    return out;
}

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
    if (with_mtl && out == "-")
        return usage_error(TO_OBJ, "--mtl needs a named output (-o OUT.obj), not standard output", USAGE);
    Model model;
    std::string error;
    if (!read_v10_file(in, model, error))
        return refuse(TO_OBJ, in + ": " + error);
    std::string mtl = with_mtl ? mtl_path_for(out) : "";
    for (const std::string& path : {out, mtl})
        if (!path.empty())
            if (OutputResult checked = check_output(path, error); checked != OutputResult::written)
                return output_exit_status(TO_OBJ, checked, error);
    if (with_mtl)
        if (int status = output_exit_status(TO_OBJ, write_output(mtl, mtl_text(model), error), error))
            return status;
    if (int status = output_exit_status(TO_OBJ, write_output(out, obj_text(model, with_mtl ? base_name(mtl) : ""), error),
                                        error))
        return status;
    std::fprintf(stderr, "v10 %s: wrote %s%s%s: %s, %s\n", TO_OBJ, output_name(out).c_str(), with_mtl ? " and " : "",
                 mtl.c_str(), counted(model.vertices.size(), "vertex", "vertices").c_str(),
                 counted(model.polygons.size(), "polygon", "polygons").c_str());
    return EXIT_OK;
}
