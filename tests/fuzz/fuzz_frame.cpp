// Arbitrary bytes as a camera state, a few passes of mouse motion and a
// scene the loader accepts; the scene goes through the real loader, the
// start-up normals and light, and frames of render_frame: the first, the
// one after the passes have moved the camera, and that one again.
//
// Input, all little-endian:
//   camera x, y, z          int32 each, any value
//   pitch, yaw, roll        uint16 each, taken modulo 1024
//   mouse_turn, mouse_move  uint16 each, mapped onto -256..256
//   passes                  uint8, modulo MAX_PASSES + 1; then h, v (int32
//                           each) of mouse motion per pass
//   scene                   a V10 file, mended where it breaks a rule: the
//                           vertex count modulo 257 and the polygon count
//                           modulo 129 (small scenes: see FUZZ_MAX_VERTICES),
//                           a vertex count n outside 3..20 becomes
//                           3 + n mod 18, an index is taken modulo the
//                           vertex count, and the polygons stop where the
//                           input ends. A valid small file reads as is.
#include <cstring>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "fuzz_support.h"
#include "pipeline/pipeline.h"
#include "platform/pc_host.h"
#include "scene/tables.h"
#include "scene/trig.h"
#include "scene/v10.h"
#include "scene_checks.h"

namespace {

constexpr int MAX_PASSES = 6;
// Scenes of at most this many vertices and polygons: every frame is held
// to the plain one, whose fill paints every polygon whole, so a smaller
// scene is a much cheaper input, and the capacities have their own tests
// (the extreme fixtures).
constexpr int FUZZ_MAX_VERTICES = 256;
constexpr int FUZZ_MAX_POLYGONS = 128;
constexpr int RATE_VALUES = 2 * MOUSE_RATE_LIMIT + 1;
constexpr int MIN_POLYGON_VERTS = 3;
constexpr int POLYGON_VERT_CHOICES = MAX_POLY_VERTS - MIN_POLYGON_VERTS + 1;

// The mended V10 file handed to the loader; rebuilt for every input.
uint8_t v10_file[V10_MAX_BYTES];
// The previous frame, to compare a repeated one with.
uint8_t previous_frame[SCREEN_BYTES];

class V10Writer {
public:
    void word(int value)
    {
        v10_file[size_++] = static_cast<uint8_t>(value & 0xFF);
        v10_file[size_++] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
    void word_at(size_t offset, int value)
    {
        v10_file[offset] = static_cast<uint8_t>(value & 0xFF);
        v10_file[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
    size_t size() const { return size_; }

private:
    size_t size_ = 0;
};

int mended_count(uint16_t raw, int limit) { return raw % (limit + 1); }

int mended_polygon_verts(uint16_t raw)
{
    int n = static_cast<int16_t>(raw);
    return n >= MIN_POLYGON_VERTS && n <= MAX_POLY_VERTS ? n : MIN_POLYGON_VERTS + raw % POLYGON_VERT_CHOICES;
}

// Writes the scene part of the input as a V10 file the loader must accept.
size_t mend_scene(fuzz::ByteReader& in)
{
    V10Writer out;
    int vertices = mended_count(in.u16(), FUZZ_MAX_VERTICES);
    out.word(vertices);
    for (int i = 0; i < 3 * vertices; i++)
        out.word(in.i16());
    size_t polygon_count_at = out.size();
    int wanted = vertices > 0 ? mended_count(in.u16(), FUZZ_MAX_POLYGONS) : 0;
    out.word(0);
    int polygons = 0;
    for (; polygons < wanted && !in.at_end(); polygons++) {
        int n = mended_polygon_verts(in.u16());
        out.word(n);
        for (int k = 0; k < n; k++)
            out.word(in.u16() % vertices);
        out.word(in.u16());
    }
    out.word_at(polygon_count_at, polygons);
    return out.size();
}

void render_and_check(const char* when)
{
    render_frame();
    fuzz::require(checks::frame_fault(), when);
    fuzz::require(checks::reference_fault(), when);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ByteReader in(data, size);
    Camera start;
    start.x = in.i32();
    start.y = in.i32();
    start.z = in.i32();
    start.pitch = in.u16() % ANGLE_STEPS;
    start.yaw = in.u16() % ANGLE_STEPS;
    start.roll = in.u16() % ANGLE_STEPS;
    int turn = in.u16() % RATE_VALUES - MOUSE_RATE_LIMIT;
    int move = in.u16() % RATE_VALUES - MOUSE_RATE_LIMIT;
    int passes = in.u8() % (MAX_PASSES + 1);
    int32_t motion[MAX_PASSES][2];
    for (int i = 0; i < passes; i++) {
        motion[i][0] = in.i32();
        motion[i][1] = in.i32();
    }

    size_t file_size = mend_scene(in);
    fuzz::require(checks::load_fault(v10_file, file_size), "the mended scene");

    pc_reset_input();
    camera = start;
    mouse_turn = turn;
    mouse_move = move;
    render_and_check("first frame");
    // The passes move the camera; the frame after the last of them is drawn
    // and held to the plain frame like the first.
    for (int i = 0; i < passes; i++) {
        pc_add_mouse_motion(motion[i][0], motion[i][1]);
        update_camera();
        fuzz::require(checks::camera_fault(), "camera after a pass");
    }
    if (passes > 0)
        render_and_check("frame after the passes");
    // The same camera draws the same frame again: checked against the one
    // before, which was held to the plain frame.
    std::memcpy(previous_frame, back_buffer, sizeof previous_frame);
    render_frame();
    fuzz::require(std::memcmp(previous_frame, back_buffer, sizeof previous_frame) == 0, "an unchanged camera redraws the same frame");
    return 0;
}
