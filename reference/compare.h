// Where the engine's frame differs from the plain one.
#pragma once

#include <string>

namespace reference {

// After render_frame in the engine and reference::render_frame: "" when
// the engine's tables hold what the plain frame's do (every view point and
// view normal, outline with its screen points, depth key, the visible list
// in its order and each listed polygon's shade), and back_buffer and the
// edge tables too; else a line naming the first value that differs.
std::string first_difference();

}  // namespace reference
