// The camera and the two mouse rates that fly it.
#pragma once

#include "scene/fixed.h"
#include "scene/trig.h"

struct Camera {
    Fixed x, y, z;  // model space; z, the eye height, never changes
    Angle pitch;    // always 0
    Angle yaw;      // heading, 0..1023, changed by the mouse
    Angle roll;     // always 0
};

constexpr int MOUSE_RATE_LIMIT = 256;
constexpr int RATE_STEP_SHIFT = 5;  // rate / 32, rounded down: -8..8 per pass
constexpr Fixed CAMERA_START_Y = 1024 * FIXED_ONE;

// The one camera; set by init_camera, changed only by update_camera.
extern Camera camera;
// Summed horizontal motion, clamped to -256..256; written by update_camera.
extern int mouse_turn;
// Summed vertical motion, clamped to -256..256; written by update_camera.
extern int mouse_move;

void init_camera();
void update_camera();
