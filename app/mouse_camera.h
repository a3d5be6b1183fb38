// The mouse camera: the two rates that fly the camera, and its start; the
// climb rate and the pitch that the flight keys change on top of them.
#pragma once

#include "scene/camera_state.h"
#include "scene/fixed.h"

constexpr int MOUSE_RATE_LIMIT = 256;
constexpr int RATE_STEP_SHIFT = 5;  // rate / 32, rounded down: -8..8 per pass
constexpr Fixed CAMERA_START_Y = 1024 * FIXED_ONE;

// A press of Page Up or Page Down: one step of the rate, as an arrow key is
// for the mouse rates; the climb rate is clamped like them.
constexpr int CLIMB_STEP = 32;
// The highest the camera climbs: far above any model, and far enough inside
// the 16.16 range that a model point below is still within reach of it.
constexpr Fixed HEIGHT_CEILING = 16384 * FIXED_ONE;
// A press of Home or End turns the pitch by this many of the 1024 steps
// (positive looks up). Looking down, the painter's order stays as sound as
// in the level view all the way to straight down; looking up it falls off
// past 96 steps, where tall walls seen from below start to be painted over
// what stands in front of them.
constexpr int PITCH_STEP = 8;
constexpr int PITCH_UP_LIMIT = 96;
constexpr int PITCH_DOWN_LIMIT = 256;

// The flight keys, as the PC delivers them: 0, then one of these scan codes.
constexpr int SCAN_HOME = 0x47;       // looks up
constexpr int SCAN_PAGE_UP = 0x49;    // climbs faster
constexpr int SCAN_CENTRE = 0x4C;     // the keypad's centre: stops the climb (the hosts' brake sends it)
constexpr int SCAN_END = 0x4F;        // looks down
constexpr int SCAN_PAGE_DOWN = 0x51;  // descends faster
constexpr int SCAN_DELETE = 0x53;     // levels the view

// Summed horizontal motion, clamped to -256..256; written by update_camera.
extern int mouse_turn;
// Summed vertical motion, clamped to -256..256; written by update_camera.
extern int mouse_move;
// Summed presses of Page Up (+32) and Page Down (-32), clamped to -256..256,
// 0 again at a height limit or on the brake; written by update_camera.
extern int climb_rate;
// The lowest height the camera may reach: the model's lowest point, or the
// start height when that lies lower; set by init_height_limits.
extern Fixed height_floor;
// The scan code of a flight key the frame loop read this pass (0: none);
// written by steer_camera, taken by update_camera.
extern int flight_key;

void init_camera();
// After the model is loaded: the floor the camera's height stays above.
void init_height_limits();
// The second code of an extended key read by the frame loop; a flight key
// acts in this pass's update_camera, any other is ignored.
void steer_camera(int scan_code);
void update_camera();

// The pitch as a signed number of steps, -512..511 (positive looks up).
int signed_pitch(Angle pitch);
