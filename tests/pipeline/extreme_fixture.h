// The fixture of the tests on extreme but valid V10 files
// (tests/data/extreme, made by make_fixtures there): loading one, drawing
// a frame checked against the rules and the plain frame, flying.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "fuzz/scene_checks.h"
#include "pipeline/pipeline.h"
#include "platform/pc_host.h"
#include "scene/tables.h"
#include "scene/trig.h"
#include "scene/v10.h"
#include "test_support.h"

inline const std::string EXTREME_DIR = std::string(TEST_DATA_DIR) + "/extreme/";

struct Motion {
    int passes;
    int32_t horizontal, vertical;  // given on the first of the passes
};

class Extreme : public ::testing::Test {
protected:
    void load(const std::string& name)
    {
        clear_scene();
        char message[V10_MESSAGE_SIZE] = "";
        ASSERT_EQ(v10_load_file((EXTREME_DIR + name).c_str(), message, sizeof message), V10Result::loaded)
            << name << ": " << message;
        ASSERT_EQ(checks::loaded_scene_fault(), "") << name;
        ready_scene();
        init_camera();
        mouse_turn = 0;
        mouse_move = 0;
        pc_reset_input();
    }

    void frame(const std::string& when)
    {
        render_frame();
        ASSERT_EQ(checks::frame_fault(), "") << when;
        ASSERT_EQ(checks::reference_fault(), "") << when;
    }

    void fly(const Motion* motions, size_t count)
    {
        for (size_t m = 0; m < count; m++)
            for (int pass = 0; pass < motions[m].passes; pass++) {
                if (pass == 0)
                    pc_add_mouse_motion(motions[m].horizontal, motions[m].vertical);
                update_camera();
                ASSERT_EQ(checks::camera_fault(), "");
                ASSERT_NO_FATAL_FAILURE(frame("pass " + std::to_string(pass) + " of motion " + std::to_string(m)));
            }
    }
};
