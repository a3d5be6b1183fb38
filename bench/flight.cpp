// Loading a benchmark scene and turning its replay into cameras.
#include "bench/flight.h"

#include <fstream>
#include <sstream>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "hosts/common/replay.h"
#include "pipeline/pipeline.h"
#include "platform/pc_host.h"
#include "scene/trig.h"
#include "scene/v10.h"

// Prepares a benchmark flight in two independent halves: one fills the scene tables from a model,
// the other plays mouse motion through the viewer's own update_camera and records the camera after
// each slice. Both work on global state and report failure through error. The path half needs no
// loaded model.
bool load_flight_scene(const std::string& model_path, std::string& error)
{
    char message[V10_MESSAGE_SIZE];
    V10Result result = v10_load_file(model_path.c_str(), message, sizeof message);
    if (result != V10Result::loaded) {
        // Loader messages start with blank lines for the console.
        std::string text = result == V10Result::cannot_open ? CANNOT_OPEN_TEXT : message;
        // A message of "\n\nBad file\n" ends up as "Bad file" after the path; one of newlines
        // alone is kept here and emptied by the loop below.
        size_t start = text.find_first_not_of('\n');
        error = model_path + ": " + (start == std::string::npos ? text : text.substr(start));
        while (!error.empty() && error.back() == '\n')
            error.pop_back();
        return false;
    }
    ready_scene();
    return true;
}

namespace {

// The camera and its rates as a run starts them.
void start_camera()
{
    // init_camera resets the camera but leaves the mouse rates, which would otherwise carry over
    // from an earlier path.
    init_camera();
    mouse_turn = 0;
    mouse_move = 0;
}

}  // namespace

bool load_flight_path(const std::string& replay_path, std::vector<Camera>& cameras, std::string& error)
{
    std::ifstream in(replay_path, std::ios::binary);
    if (!in) {
        error = "cannot read " + replay_path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<ReplaySlice> slices;
    if (!parse_replay(text.str(), slices, error)) {
        error = replay_path + ": " + error;
        return false;
    }
    // update_camera reads the sine and cosine tables, so they must exist before the first slice.
    build_trig_tables();
    pc_reset_input();
    start_camera();
    cameras.clear();
    bool keys = false;
    for (const ReplaySlice& slice : slices) {
        if (!slice.keys.empty()) {
            keys = true;
            break;
        }
        pc_add_mouse_motion(slice.horizontal, slice.vertical);
        update_camera();
        // Rates persist between slices: if update_camera reads 64 and then 0 horizontally, the
        // recorded yaws are 2 and 4.
        cameras.push_back(camera);
    }
    // Leave the camera and the rates as a run starts them.
    start_camera();
    // Tested only after the reset, so a rejected path leaves the start state too, though cameras
    // keeps the slices before the key.
    if (keys) {
        error = replay_path + ": a flight path has no keys, only mouse motion";
        return false;
    }
    if (cameras.empty()) {
        error = replay_path + ": the path has no frames";
        return false;
    }
    return true;
}
