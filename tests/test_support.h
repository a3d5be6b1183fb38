// Shared test helpers: V10 files from records, temporary folders, and
// running the programs as a user would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct V10Vertex {
    int16_t x, y, z;
};

struct V10Polygon {
    std::vector<int16_t> index;
    uint8_t color;
    uint8_t high_byte = 0;
};

// The bytes of a V10 file with these records.
std::string v10_bytes(const std::vector<V10Vertex>& vertices, const std::vector<V10Polygon>& polygons);

// 16-bit little-endian values as bytes, for hand-made (also malformed) files.
std::string words(const std::vector<int>& values);

// Unsets every SKYROAM_* setting of the hosts, so that a test starts from
// the defaults.
void unset_host_settings();

// Makes the window host draw with SDL's offscreen video driver and its own
// software drawing: no display is needed, and no GL driver is loaded (its
// leaks at exit would fail the sanitizer build).
void use_offscreen_window();

// A fresh empty folder under the system's temporary folder.
std::string make_temp_dir();

// A fresh folder where a whole run of the viewer starts: one model file in
// it, and an empty frames/ folder for the frames the run writes.
struct RunFolder {
    std::string dir;
    std::string frames;  // dir + "/frames"
};
RunFolder make_run_folder(const std::string& model_name, const std::string& model_bytes);
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

struct RunResult {
    int status = -1;  // exit status, or -1 when killed by a signal
    std::string out;
    std::string err;
};

// Runs argv in folder cwd with extra environment entries ("NAME=value") and
// the given standard input.
RunResult run(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env,
              const std::string& input = "");

// Runs the headless viewer in cwd with the name typed at the prompt, the
// replay text and a frames folder (frames_dir may be "").
RunResult run_headless(const std::string& cwd, const std::string& typed, const std::string& replay,
                       const std::string& frames_dir);

// Reads frames_dir/frame-NNNNNN.png for N = 0.. until one is missing: the
// 64000 indices of each.
std::vector<std::string> read_frames(const std::string& frames_dir);

// Pixels of a frame that are not the background (index 0).
size_t lit_pixels(const std::string& frame);

// "" when two frames of 320x200 indices are the same; otherwise how many
// pixels differ and the first of them, with both its values.
std::string frame_difference(const std::string& actual, const std::string& expected);

}  // namespace test
