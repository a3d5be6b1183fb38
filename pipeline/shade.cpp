// Flat shading: unit normals and the light at start-up, one palette index
// per visible polygon every frame. shade_polygons must equal
// reference::shade_polygons (reference/frame.cpp).
#include <cmath>

#include "pipeline/outline.h"
#include "pipeline/pipeline.h"

Vector3 light_vector;

namespace {

constexpr double FIXED_TO_REAL = 1.0 / FIXED_SCALE;
constexpr double LIGHT_X = 0.0, LIGHT_Y = 0.0, LIGHT_Z = 10.0;

struct Real3 {
    double x, y, z;
};

Real3 model_position(int vertex)
{
    const Vertex& v = vertex_table[vertex];
    return {v.x * FIXED_TO_REAL, v.y * FIXED_TO_REAL, v.z * FIXED_TO_REAL};
}

}  // namespace

// N = (P0 - P1) x (P0 - P2), the same as (P1 - P0) x (P2 - P0), pointing
// out of the front. Collinear or coincident first points give (0, 0, 0).
void compute_face_normals()
{
    for (int i = 0; i < polygon_count; i++) {
        Polygon& p = polygon_table[i];
        Real3 p0 = model_position(p.index[0]), p1 = model_position(p.index[1]), p2 = model_position(p.index[2]);
        Real3 u = {p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
        Real3 v = {p0.x - p2.x, p0.y - p2.y, p0.z - p2.z};
        Real3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (len == 0.0) {
            p.normal = {0, 0, 0};
            continue;
        }
        p.normal = {truncate_to_int(n.x / len * FIXED_SCALE), truncate_to_int(n.y / len * FIXED_SCALE),
                    truncate_to_int(n.z / len * FIXED_SCALE)};
    }
}

void init_light()
{
    double len = std::sqrt(LIGHT_X * LIGHT_X + LIGHT_Y * LIGHT_Y + LIGHT_Z * LIGHT_Z);
    light_vector = {truncate_to_int(LIGHT_X / len * FIXED_SCALE), truncate_to_int(LIGHT_Y / len * FIXED_SCALE),
                    truncate_to_int(LIGHT_Z / len * FIXED_SCALE)};
}

void shade_polygons()
{
    for (int i = 0; i < visible_count; i++)
        shade_polygon(polygon_table[visible_list[i]]);
}
