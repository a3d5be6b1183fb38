// A flight over the rooftops: Page Up held for two seconds, then Home
// twice, replayed headless. Every frame is the frame of the camera the
// program holds after that pass, as v10 render draws it and as the plain
// frame draws it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "app/mouse_camera.h"
#include "app/viewer.h"
#include "hosts/headless/host.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "reference/frame.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int PASSES_A_SECOND = 70;
constexpr int KEY_REPEAT_PASSES = 3;  // a held key repeats about 23 times a second

std::string fixed_text(Fixed f)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.10f", f / 65536.0);
    return text;
}

// Page Up held for 2 s while flying forward, then Home pressed twice.
std::string rooftop_replay()
{
    std::string replay = "13 0 0\n- 0 -64\n";
    for (int pass = 0; pass < 2 * PASSES_A_SECOND; pass++)
        replay += pass % KEY_REPEAT_PASSES == 0 ? "0,73 0 0\n" : "- 0 0\n";
    for (int press = 0; press < 2; press++)
        replay += "0,71 0 0\n- 0 0\n- 0 0\n";
    for (int pass = 0; pass < 10; pass++)
        replay += "- 0 0\n";
    return replay;
}

// The camera and the screen after each frame of an in-process run.
struct Seen {
    std::vector<Camera> cameras;
    std::vector<std::string> frames;
};
// Filled by the patched host's frame hook.
Seen seen;

void keep_frame()
{
    seen.cameras.push_back(camera);
    seen.frames.emplace_back(reinterpret_cast<const char*>(pc_display_ram), PC_DISPLAY_BYTES);
}

size_t type_city(char* buffer, size_t size)
{
    std::snprintf(buffer, size, "city.v10");
    return std::strlen("city.v10");
}

// The same replay in this process, on the headless host with the name
// typed and the console kept quiet, reading the camera after every pass.
void fly_in_process(const std::string& dir, const std::string& replay_path)
{
    seen = Seen();
    HeadlessOptions options;
    options.replay = replay_path;
    options.folder = dir;
    options.console = false;
    options.read_line = type_city;
    options.frame_shown = keep_frame;
    ASSERT_EQ(start_headless_host(options), 0);
    pc_reset_input();
    mouse_turn = mouse_move = climb_rate = flight_key = 0;
    quit_requested = 0;
    EXPECT_EQ(skyroam_main(), 0);
    EXPECT_EQ(stop_host(), 0);
}

TEST(RooftopFlight, FramesAreThoseOfTheProgramsCameraInV10RenderAndThePlainFrame)
{
    std::string dir = test::make_temp_dir();
    fs::copy_file(std::string(SOURCE_DIR) + "/data/city.v10", dir + "/city.v10");
    std::string frames = dir + "/frames";
    mkdir(frames.c_str(), 0700);
    std::string replay = rooftop_replay();
    test::write_file(dir + "/flight.replay", replay);

    auto r = test::run_headless(dir, "city.v10", replay, frames);
    ASSERT_EQ(r.status, 0) << r.err;
    auto shown = test::read_frames(frames);
    fly_in_process(dir, dir + "/flight.replay");
    ASSERT_EQ(shown.size(), seen.cameras.size());
    ASSERT_GT(shown.size(), size_t{2 * PASSES_A_SECOND});

    // From above and tilted up: the climb held on after the key, and Home twice.
    const Camera& last = seen.cameras.back();
    EXPECT_GT(last.z, 1000 * FIXED_ONE);
    EXPECT_EQ(last.pitch, 2 * PITCH_STEP);
    EXPECT_NE(last.y, CAMERA_START_Y);
    for (size_t i = 1; i < seen.cameras.size(); i++)
        ASSERT_GE(seen.cameras[i].z, seen.cameras[i - 1].z) << "pass " << i;

    for (size_t i = 0; i < shown.size(); i++) {
        const Camera& c = seen.cameras[i];
        ASSERT_TRUE(shown[i] == seen.frames[i]) << "frame " << i << ": the headless binary and this run differ";
        auto drawn = test::run({V10_BINARY, "render", "city.v10", "--at", fixed_text(c.x), fixed_text(c.y), fixed_text(c.z),
                                "--yaw", std::to_string(c.yaw), "--pitch", std::to_string(c.pitch), "--raw", "expected.raw"},
                               dir, {});
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        EXPECT_TRUE(shown[i] == test::read_file(dir + "/expected.raw")) << "frame " << i << " is not v10 render's";
        camera = c;
        reference::render_frame();
        EXPECT_EQ(std::memcmp(shown[i].data(), reference::back_buffer, PC_DISPLAY_BYTES), 0)
            << "frame " << i << " is not the plain frame";
    }
    EXPECT_FALSE(shown.front() == shown.back());
    init_camera();
    mouse_turn = mouse_move = climb_rate = 0;
    quit_requested = 0;
    fs::remove_all(dir);
}

}  // namespace
