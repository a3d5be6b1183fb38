// A V10 model as Wavefront OBJ text, with a material per colour ramp, so it
// opens in other 3D tools and comes back through from-obj unchanged.
#include "tools/model/obj_writer.h"

#include <cstdio>
#include <set>

namespace {

constexpr double FULL = 255;

std::string material_name(int ramp) { return std::string("color_").append(std::to_string(ramp)); }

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
