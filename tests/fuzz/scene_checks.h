// What must hold of the scene tables after loading and after every frame,
// shared by the fuzz targets and the fixture tests. Each check returns ""
// when everything holds, else a line naming the first thing that does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace checks {

// Counts within capacity, every polygon with 3..20 indices, every index
// below vertex_count, and every entry past the counts still zero (the
// tables were cleared before loading).
std::string loaded_scene_fault();

// Loads V10 bytes that must load and runs the start-up normals and light;
// then every normal component must lie within -1.0..1.0. Returns the
// loader's refusal or the first broken rule, or "".
std::string load_fault(const uint8_t* data, size_t size);

// Both counts 0 and every table entry zero: nothing half loaded.
std::string empty_scene_fault();

// After render_frame: each outline as long as the near plane makes it and
// within its room, every outline point at or in front of the plane and
// projected within the reachable screen range, visible_list made of
// distinct valid polygons sorted far to near, every byte of back_buffer 0
// or the shade of a visible polygon, and the same bytes in display memory.
std::string frame_fault();

// After render_frame: every view point and normal, outline, depth key,
// shade, the visible list in its order, every pixel and the edge tables as
// the plain frame of reference/ gives them.
std::string reference_fault();

// Camera angles within 0..1023 and the mouse rates within their clamp.
std::string camera_fault();

}  // namespace checks
