/*
 * Checks the renderer's global tables and buffers after a load or a frame, and reports the first
 * broken rule as text; an empty string means that the rules held. load_fault replaces the scene in
 * those globals and prepares normals and light. After a frame is drawn, frame_fault goes from
 * clipped outlines to the visible list to the pixels, each step relying on what the one before it
 * established. The counts and indices it uses as bounds are those that loaded_scene_fault checks,
 * so a scene has to pass load_fault first.
 */
#include "scene_checks.h"

#include <cstring>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "pipeline/pipeline.h"
#include "platform/pc.h"
#include "reference/compare.h"
#include "reference/frame.h"
#include "scene/tables.h"
#include "scene/v10.h"

namespace checks {

namespace {

constexpr int MIN_POLYGON_VERTS = 3;
// A screen coordinate is a centre plus a signed 16-bit offset.
constexpr int32_t OFFSET_MIN = -32768, OFFSET_MAX = 32767;
// sz of a point at the near plane.
constexpr int32_t NEAREST_SZ = NEAR_Z >> FRACTION_BITS;

std::string polygon_text(int i) { return "polygon " + std::to_string(i) + ": "; }

// Zero bytes as long as the largest table, to compare table entries with.
const Polygon zero_polygons[MAX_POLYGONS] = {};

// size may not exceed the whole polygon table, the length of the zero bytes compared against; the
// assertion keeps the other two tables within that.
bool all_zero(const void* data, size_t size)
{
    static_assert(sizeof zero_polygons >= sizeof vertex_table && sizeof zero_polygons >= sizeof visible_list);
    return std::memcmp(data, zero_polygons, size) == 0;
}

// Entries the near plane keeps of a polygon: one per inside vertex and two
// per change from inside to outside going around it.
int expected_clip_count(const Polygon& p)
{
    // Inside means vz <= NEAR_Z. Crossings of a closed outline come in pairs, so adding one per
    // change in either direction equals two per exit. A triangle with one vertex inside gives 1 +
    // 2 = 3 points, with two inside 2 + 2 = 4, and with none 0. Starting from the last vertex
    // covers the closing edge and needs a count of at least 1.
    int n = 0;
    bool prev_in = vertex_table[p.index[p.count - 1]].vz <= NEAR_Z;
    for (int j = 0; j < p.count; j++) {
        bool cur_in = vertex_table[p.index[j]].vz <= NEAR_Z;
        n += cur_in + (prev_in != cur_in);
        prev_in = cur_in;
    }
    return n;
}

std::string outline_fault(int i)
{
    const Polygon& p = polygon_table[i];
    // The range comes first because clip_count bounds the walk over p.clip below.
    if (p.clip_count < 0 || p.clip_count > MAX_CLIP_VERTS)
        return polygon_text(i) + "clip_count " + std::to_string(p.clip_count) + " is outside 0.." +
               std::to_string(MAX_CLIP_VERTS);
    if (p.clip_count != expected_clip_count(p))
        return polygon_text(i) + "clip_count " + std::to_string(p.clip_count) + ", but the near plane leaves " +
               std::to_string(expected_clip_count(p)) + " points";
    for (int k = 0; k < p.clip_count; k++) {
        const ClipVertex& c = p.clip[k];
        auto at = [&] { return polygon_text(i) + "outline point " + std::to_string(k) + " "; };
        if (c.z > NEAR_Z)
            return at() + "lies behind the near plane (z " + std::to_string(c.z) + ")";
        if (c.sx < SCREEN_CENTER_X + OFFSET_MIN || c.sx > SCREEN_CENTER_X + OFFSET_MAX ||
            c.sy < SCREEN_CENTER_Y + OFFSET_MIN || c.sy > SCREEN_CENTER_Y + OFFSET_MAX)
            return at() + "projects to (" + std::to_string(c.sx) + ", " + std::to_string(c.sy) +
                   "), beyond any centre offset";
        // The shift rounds down, not toward zero: with 8 fraction bits, z -300 would need sz -2.
        if (c.sz > NEAREST_SZ || c.sz != (c.z >> FRACTION_BITS))
            return at() + "has sz " + std::to_string(c.sz) + " for z " + std::to_string(c.z);
    }
    return "";
}

std::string visible_list_fault()
{
    if (visible_count < 0 || visible_count > polygon_count)
        return "visible_count " + std::to_string(visible_count) + " is outside 0.." + std::to_string(polygon_count);
    // Static storage outlives the call, so the marks of the previous frame have to be cleared or
    // its polygons would count as duplicates.
    static bool listed[MAX_POLYGONS];
    std::memset(listed, 0, sizeof listed);
    for (int i = 0; i < visible_count; i++) {
        int v = visible_list[i];
        auto at = [&] { return "visible_list[" + std::to_string(i) + "] = " + std::to_string(v); };
        // Must precede the uses of v as an index into listed and polygon_table.
        if (v < 0 || v >= polygon_count)
            return at() + " is not a polygon index";
        if (listed[v])
            return at() + " is listed twice";
        listed[v] = true;
        if (polygon_table[v].clip_count < MIN_POLYGON_VERTS)
            return at() + " has an outline of " + std::to_string(polygon_table[v].clip_count) + " points";
        // Depth may not fall along the list, which puts the farthest polygon first so that nearer
        // ones paint over it. Depths -900, -500, -500 pass, as ties are allowed; -500, -900 fails.
        if (i > 0 && polygon_table[visible_list[i - 1]].depth > polygon_table[v].depth)
            return at() + " is farther than the entry before it";
    }
    return "";
}

// Checks which values occur, not where: a pixel with the shade of the wrong visible polygon passes
// here. Needs a list that visible_list_fault has accepted, since its entries index polygon_table
// unchecked.
std::string pixels_fault()
{
    bool shade_used[SHADE_BYTE_MASK + 1] = {true};  // 0, the background
    for (int i = 0; i < visible_count; i++)
        shade_used[polygon_table[visible_list[i]].shade & SHADE_BYTE_MASK] = true;
    for (int i = 0; i < SCREEN_BYTES; i++)
        if (!shade_used[back_buffer[i]])
            return "back_buffer byte " + std::to_string(i) + " is " + std::to_string(back_buffer[i]) +
                   ", the shade of no visible polygon";
    if (std::memcmp(back_buffer, pc_display_ram, SCREEN_BYTES) != 0)
        return "display memory differs from back_buffer after the frame";
    return "";
}

}  // namespace

// Both counts are checked before they bound the loops and size the tails. Unused index slots and
// table entries must be zero, so remains of an earlier, larger scene are a fault as well as stray
// writes.
std::string loaded_scene_fault()
{
    if (vertex_count < 0 || vertex_count > MAX_VERTICES)
        return "vertex_count " + std::to_string(vertex_count) + " is outside 0.." + std::to_string(MAX_VERTICES);
    if (polygon_count < 0 || polygon_count > MAX_POLYGONS)
        return "polygon_count " + std::to_string(polygon_count) + " is outside 0.." + std::to_string(MAX_POLYGONS);
    for (int i = 0; i < polygon_count; i++) {
        const Polygon& p = polygon_table[i];
        if (p.count < MIN_POLYGON_VERTS || p.count > MAX_POLY_VERTS)
            return polygon_text(i) + "count " + std::to_string(p.count);
        for (int k = 0; k < p.count; k++)
            if (p.index[k] < 0 || p.index[k] >= vertex_count)
                return polygon_text(i) + "index " + std::to_string(p.index[k]) + " of " + std::to_string(vertex_count) +
                       " vertices";
        for (int k = p.count; k < MAX_POLY_VERTS; k++)
            if (p.index[k] != 0)
                return polygon_text(i) + "index entry " + std::to_string(k) + " past its count was written";
        if (p.color < 0 || p.color > SHADE_BYTE_MASK)
            return polygon_text(i) + "color " + std::to_string(p.color);
    }
    if (!all_zero(vertex_table + vertex_count, sizeof(Vertex) * (MAX_VERTICES - vertex_count)))
        return "a vertex_table entry past vertex_count was written";
    if (!all_zero(polygon_table + polygon_count, sizeof(Polygon) * (MAX_POLYGONS - polygon_count)))
        return "a polygon_table entry past polygon_count was written";
    return "";
}

std::string load_fault(const uint8_t* data, size_t size)
{
    char message[V10_MESSAGE_SIZE] = "";
    // A refusal also gives a non-empty result; the "refused:" prefix tells it from a broken rule.
    if (!v10_load_bytes(data, size, message, sizeof message))
        return std::string("refused:") + message;
    if (std::string fault = loaded_scene_fault(); !fault.empty())
        return fault;
    // Runs only after the indices have passed, because the normals are computed from the loaded
    // polygons.
    compute_face_normals();
    init_light();
    for (int i = 0; i < polygon_count; i++) {
        const Vector3& n = polygon_table[i].normal;
        for (Fixed c : {n.x, n.y, n.z})
            if (c < -FIXED_ONE || c > FIXED_ONE)
                return polygon_text(i) + "normal component " + std::to_string(c) + " outside -1.0..1.0";
    }
    return "";
}

// Stricter than zero counts: the three tables must be zero over their full length, so a partly
// written scene is caught even when its counts are 0.
std::string empty_scene_fault()
{
    if (vertex_count != 0 || polygon_count != 0 || visible_count != 0)
        return "counts " + std::to_string(vertex_count) + ", " + std::to_string(polygon_count) + ", " +
               std::to_string(visible_count) + " instead of 0";
    if (!all_zero(vertex_table, sizeof vertex_table))
        return "vertex_table was written";
    if (!all_zero(polygon_table, sizeof polygon_table))
        return "polygon_table was written";
    if (!all_zero(visible_list, sizeof visible_list))
        return "visible_list was written";
    return "";
}

// Outlines are checked for every polygon, including those left out of the visible list.
std::string frame_fault()
{
    for (int i = 0; i < polygon_count; i++)
        if (std::string fault = outline_fault(i); !fault.empty())
            return fault;
    if (std::string fault = visible_list_fault(); !fault.empty())
        return fault;
    return pixels_fault();
}

// Draws only the reference frame, so the renderer under test must already have drawn the same
// scene and camera.
std::string reference_fault()
{
    reference::render_frame();
    return reference::first_difference();
}

std::string camera_fault()
{
    // Angles must already be wrapped: ANGLE_STEPS itself is a fault, being the same direction as
    // 0. The rates below may equal their limit on either side.
    for (Angle a : {camera.pitch, camera.yaw, camera.roll})
        if (a < 0 || a >= ANGLE_STEPS)
            return "camera angle " + std::to_string(a) + " is outside 0.." + std::to_string(ANGLE_STEPS - 1);
    for (int rate : {mouse_turn, mouse_move, climb_rate})
        if (rate < -MOUSE_RATE_LIMIT || rate > MOUSE_RATE_LIMIT)
            return "mouse rate " + std::to_string(rate) + " is outside its clamp";
    return "";
}

}  // namespace checks
