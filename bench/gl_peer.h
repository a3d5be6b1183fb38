// The OpenGL peer: the loaded scene drawn as a GL program would draw it,
// through OSMesa into a 320x200 RGBA buffer with a depth buffer.
#pragma once

#include <cstdint>
#include <string>

#include "scene/camera_state.h"

// Makes the OSMesa context (once per process: llvmpipe reads its thread
// count then) and uploads the scene tables' model as triangles.
bool gl_peer_start(std::string& error);

// Draws one frame from the camera and waits for it with glFinish.
void gl_peer_draw(const Camera& camera);

// The last frame, 320x200 RGBA, top row first.
const uint8_t* gl_peer_pixels();
