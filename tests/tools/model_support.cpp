/*
 * Drives the viewer in-process through its global state, and the v10 tool as a program of its own.
 * A rendering test calls load_scene, which encodes a Model to bytes and loads them, then look,
 * which sets the global camera and draws, then is_visible, which searches the list left by that
 * frame. The other helpers build OBJ text, name scratch files and run the tool on them.
 */
#include "tests/tools/model_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "pipeline/pipeline.h"
#include "scene/tables.h"
#include "scene/trig.h"
#include "scene/v10.h"
#include "tools/model/city.h"

namespace model_test {

std::string encode(const Model& m) { return v10_encode(m); }

// Loads the model with the viewer's loader and readies the pipeline.
void load_scene(const Model& m)
{
    std::string bytes = encode(m);
    char message[V10_MESSAGE_SIZE] = "";
    // ASSERT leaves only this function: after a failed load ready_scene is skipped, but the
    // calling test runs on.
    ASSERT_TRUE(v10_load_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message, sizeof message))
        << message;
    ready_scene();
}

Model default_city()
{
    Model city;
    std::string error;
    EXPECT_TRUE(generate_city(CityOptions{}, city, error)) << error;
    return city;
}

bool is_visible(int polygon)
{
    return std::find(visible_list, visible_list + visible_count, polygon) != visible_list + visible_count;
}

// Puts the camera at `at`, looking horizontally along (dx, dy), and draws.
void look(const std::array<double, 3>& at, double dx, double dy)
{
    init_camera();
    camera.x = static_cast<Fixed>(std::lround(at[0] * FIXED_ONE));
    camera.y = static_cast<Fixed>(std::lround(at[1] * FIXED_ONE));
    camera.z = static_cast<Fixed>(std::lround(at[2] * FIXED_ONE));
    // Forward at yaw a is -(sin a, cos a).
    double turns = std::atan2(-dx, -dy) / (2 * PI);
    // atan2 gives -0.5 to 0.5 turns, so a whole turn is added to keep the modulo off negative
    // values. Looking along (1, 0) gives -0.25, stored as three quarters of ANGLE_STEPS.
    camera.yaw = static_cast<Angle>(std::lround(turns * ANGLE_STEPS + ANGLE_STEPS)) % ANGLE_STEPS;
    render_frame();
}

std::string many_triangles(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        for (const char* rest : {" 0 0\n", " 1 0\n", " 0 1\n"})
            s.append("v ").append(std::to_string(i)).append(rest);
    // OBJ indices start at 1: triangle 0 is 1 2 3, triangle 399 is 1198 1199 1200.
    for (int i = 0; i < n; i++)
        s.append("f ")
            .append(std::to_string(3 * i + 1))
            .append(" ")
            .append(std::to_string(3 * i + 2))
            .append(" ")
            .append(std::to_string(3 * i + 3))
            .append("\n");
    return s;
}

// A scratch file name of this test alone: ctest runs tests side by side.
std::string scratch(const std::string& name)
{
    return testing::TempDir() + "models_test_" + std::to_string(getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

test::RunResult v10(const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> argv{V10_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run(argv, folder, {});
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace model_test
