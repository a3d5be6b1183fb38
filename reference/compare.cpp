// Comparing the engine's frame with the plain one, value by value.
#include "reference/compare.h"

#include <cstring>

#include "display/fill.h"
#include "reference/frame.h"

namespace reference {

namespace {

std::string polygon_text(int i) { return "polygon " + std::to_string(i) + ": "; }

// The opening parenthesis alone makes the size 1, so only later values get a comma before them: 3
// and -4 give "(3, -4)".
std::string numbers(std::initializer_list<int32_t> values)
{
    std::string text = "(";
    for (int32_t v : values)
        text += (text.size() > 1 ? ", " : "") + std::to_string(v);
    return text + ")";
}

bool same_entry(const ClipVertex& a, const ClipVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.sx == b.sx && a.sy == b.sy && a.sz == b.sz;
}

// Inside this namespace a bare name is the plain frame's table and a leading :: picks the
// engine's, here and in the functions below. Dropping the :: would compare the plain frame with
// itself and find nothing.
std::string vertex_difference()
{
    for (int i = 0; i < vertex_count; i++) {
        const Vertex &fast = ::vertex_table[i], &plain = vertex_table[i];
        if (fast.vx != plain.vx || fast.vy != plain.vy || fast.vz != plain.vz)
            return "vertex " + std::to_string(i) + ": view point " + numbers({fast.vx, fast.vy, fast.vz}) +
                   ", the plain transform gives " + numbers({plain.vx, plain.vy, plain.vz});
    }
    return "";
}

std::string polygon_difference(int i)
{
    const Polygon &fast = ::polygon_table[i], &plain = polygon_table[i];
    const Vector3 &a = fast.view_normal, &b = plain.view_normal;
    if (a.x != b.x || a.y != b.y || a.z != b.z)
        return polygon_text(i) + "view normal " + numbers({a.x, a.y, a.z}) + ", the plain turn gives " +
               numbers({b.x, b.y, b.z});
    // The counts must agree before the entries are compared, since the loop below indexes both
    // outlines up to the plain count. Slots past it are not compared, because clipping leaves old
    // values there.
    if (fast.clip_count != plain.clip_count)
        return polygon_text(i) + "clip_count " + std::to_string(fast.clip_count) + " instead of " +
               std::to_string(plain.clip_count);
    for (int k = 0; k < plain.clip_count; k++)
        if (!same_entry(fast.clip[k], plain.clip[k]))
            return polygon_text(i) + "outline entry " + std::to_string(k) + " differs from the plain clip and projection";
    // Culled polygons are checked too, because the plain sort_by_depth sets a key for every
    // polygon, listed or not.
    if (fast.depth != plain.depth)
        return polygon_text(i) + "depth " + std::to_string(fast.depth) + " instead of " + std::to_string(plain.depth);
    return "";
}

std::string visible_difference()
{
    if (::visible_count != visible_count)
        return "visible_count " + std::to_string(::visible_count) + " instead of " + std::to_string(visible_count);
    for (int i = 0; i < visible_count; i++) {
        if (::visible_list[i] != visible_list[i])
            return "visible_list[" + std::to_string(i) + "] = " + std::to_string(::visible_list[i]) + " instead of " +
                   std::to_string(visible_list[i]);
        // The two lists agree at i by now, so one index serves both tables. Shade is compared for
        // listed polygons only, as shade_polygons writes no others.
        int v = visible_list[i];
        if (::polygon_table[v].shade != polygon_table[v].shade)
            return polygon_text(v) + "shade " + std::to_string(::polygon_table[v].shade) + " instead of " +
                   std::to_string(polygon_table[v].shade);
    }
    return "";
}

std::string pixel_difference()
{
    if (std::memcmp(::back_buffer, back_buffer, SCREEN_BYTES) != 0)  // the quick answer, most of the time
        for (int i = 0; i < SCREEN_BYTES; i++)
            if (::back_buffer[i] != back_buffer[i])
                return "pixel (" + std::to_string(i % SCREEN_WIDTH) + ", " + std::to_string(i / SCREEN_WIDTH) +
                       ") is " + std::to_string(::back_buffer[i]) + ", the plain fill gives " +
                       std::to_string(back_buffer[i]);
    // The tables hold the rows of the last polygon filled. They can differ while every pixel
    // matches, for instance in a row whose span is empty.
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        if (::edge_left[y] != edge_left[y] || ::edge_right[y] != edge_right[y])
            return "edge tables of row " + std::to_string(y) + " " + numbers({::edge_left[y], ::edge_right[y]}) +
                   ", the plain fill leaves " + numbers({edge_left[y], edge_right[y]});
    return "";
}

}  // namespace

// The checks follow the order of the stages, so a wrong vertex is named before the outlines and
// pixels it spoils. Among polygons the index goes first: a wrong depth in polygon 0 hides a wrong
// normal in polygon 1.
std::string first_difference()
{
    // The loops below use the plain counts as bounds for both sets of tables, so these must match
    // first.
    if (::vertex_count != vertex_count || ::polygon_count != polygon_count)
        return "the counts differ from the plain frame's";
    if (std::string d = vertex_difference(); !d.empty())
        return d;
    for (int i = 0; i < polygon_count; i++)
        if (std::string d = polygon_difference(i); !d.empty())
            return d;
    if (std::string d = visible_difference(); !d.empty())
        return d;
    return pixel_difference();
}

}  // namespace reference
