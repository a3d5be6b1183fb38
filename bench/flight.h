// A benchmark flight: a model loaded into the scene tables the way the
// viewer loads it, and the camera of every frame along a replayed path.
#pragma once

#include <string>
#include <vector>

#include "scene/camera_state.h"

// Loads the model and does the start-up work a frame needs (row table,
// angle tables, face normals, light). On failure says why in error.
bool load_flight_scene(const std::string& model_path, std::string& error);

// Plays a replay file through update_camera from the start camera and
// rates of 0: one camera per slice, the camera its frame is drawn from.
// Key codes in the replay are not allowed. Leaves camera and the rates at
// their start values.
bool load_flight_path(const std::string& replay_path, std::vector<Camera>& cameras, std::string& error);
