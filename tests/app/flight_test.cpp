// A flight recorded as a replay plays back into the frames that v10 render
// draws for the camera states the same motion gives.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/mouse_camera.h"
#include "platform/pc_host.h"
#include "scene/trig.h"
#include "test_support.h"

namespace {

struct Motion {
    int h, v;
};

std::string fixed_text(Fixed f)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.10f", f / 65536.0);
    return text;
}

// Camera states after each pass, computed through the real update_camera.
std::vector<Camera> states_after(const std::vector<Motion>& passes)
{
    build_trig_tables();
    pc_reset_input();
    init_camera();
    mouse_turn = 0;
    mouse_move = 0;
    std::vector<Camera> states{camera};
    for (const Motion& m : passes) {
        pc_add_mouse_motion(m.h, m.v);
        update_camera();
        states.push_back(camera);
    }
    // Leave the program's state as a fresh run has it for the tests after this one.
    init_camera();
    mouse_turn = 0;
    mouse_move = 0;
    return states;
}

// Two towers either side of the view axis and a floor below the eye.
std::string towers()
{
    std::vector<test::V10Vertex> v = {{-300, -200, -100}, {-300, -200, 300}, {-100, -200, 300}, {-100, -200, -100},
                                      {150, 100, -100},   {150, 100, 200},   {350, 100, 200},   {350, 100, -100},
                                      {-3000, -3000, -100}, {3000, -3000, -100}, {3000, 3000, -100}, {-3000, 3000, -100}};
    return test::v10_bytes(v, {{{0, 1, 2, 3}, 2}, {{4, 5, 6, 7}, 12}, {{8, 9, 10, 11}, 3}});
}

class Flight : public ::testing::Test {
protected:
    std::string render(const Camera& c)
    {
        auto r = test::run({V10_BINARY, "render", "scene.v10", "--at", fixed_text(c.x), fixed_text(c.y), fixed_text(c.z),
                            "--yaw", std::to_string(c.yaw), "--raw", "expected.raw"},
                           dir, {});
        EXPECT_EQ(r.status, 0) << r.err;
        return test::read_file(dir + "/expected.raw");
    }
    const test::RunFolder folder = test::make_run_folder("scene.v10", towers());
    const std::string& dir = folder.dir;
    const std::string& frames = folder.frames;
};

TEST_F(Flight, ReplayedMotionGivesTheFramesOfTheComputedCameras)
{
    // Turn right and fly forward, let the rates hold, then ease off and turn back.
    const std::vector<Motion> passes = {{100, -200}, {0, 0}, {0, 0}, {60, 40}, {0, 0}, {-300, 100}, {0, -1}, {0, 0}};
    std::string replay = "13 0 0\n";
    for (const Motion& m : passes)
        replay += "- " + std::to_string(m.h) + " " + std::to_string(m.v) + "\n";
    auto r = test::run_headless(dir, "scene.v10", replay, frames);
    ASSERT_EQ(r.status, 0) << r.err;
    auto shown = test::read_frames(frames);
    std::vector<Motion> all = passes;
    all.push_back({0, 0});  // the ESC pass still moves the camera
    auto states = states_after(all);
    ASSERT_EQ(shown.size(), states.size());
    EXPECT_NE(states.back().yaw, 0);
    EXPECT_NE(states.back().y, CAMERA_START_Y);
    for (size_t i = 0; i < states.size(); i++)
        EXPECT_EQ(test::frame_difference(shown[i], render(states[i])), "") << "frame " << i;
    // The flight did change the view.
    EXPECT_FALSE(shown.front() == shown.back());
}

TEST_F(Flight, MotionDuringTheHelpScreenReachesTheNextUpdate)
{
    // Pass 1 reads "?" after 50 counts; 100 more arrive while the help waits for its key.
    auto r = test::run_headless(dir, "scene.v10", "13 0 0\n63 50 0\n13 100 0\n", frames);
    ASSERT_EQ(r.status, 0) << r.err;
    auto shown = test::read_frames(frames);
    auto states = states_after({{150, 0}, {0, 0}});
    ASSERT_EQ(states[1].yaw, 4);
    ASSERT_EQ(shown.size(), 3u);
    for (size_t i = 0; i < states.size(); i++)
        EXPECT_EQ(test::frame_difference(shown[i], render(states[i])), "") << "frame " << i;
}

}  // namespace
