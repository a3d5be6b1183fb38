// The mouse camera: the two rates that fly the camera, and its start.
#pragma once

#include "scene/camera_state.h"
#include "scene/fixed.h"

constexpr int MOUSE_RATE_LIMIT = 256;
constexpr int RATE_STEP_SHIFT = 5;  // rate / 32, rounded down: -8..8 per pass
constexpr Fixed CAMERA_START_Y = 1024 * FIXED_ONE;

// Summed horizontal motion, clamped to -256..256; written by update_camera.
extern int mouse_turn;
// Summed vertical motion, clamped to -256..256; written by update_camera.
extern int mouse_move;

void init_camera();
void update_camera();
