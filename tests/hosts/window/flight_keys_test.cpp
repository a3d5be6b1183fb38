// The window's flight keys and wheel, pressed as SDL events: Page Up and
// the wheel climb, Home looks up, Delete levels, the middle button stops
// the climb; the view rises and tilts, and the title says so.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstring>
#include <string>

#include "app/mouse_camera.h"
#include "app/viewer.h"
#include "display/video.h"
#include "hosts/common/host_exit.h"
#include "hosts/window/host.h"
#include "pipeline/pipeline.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "scene/tables.h"
#include "scene/trig.h"
#include "scene/v10.h"
#include "sdl_events.h"
#include "test_support.h"

namespace {

using test::click_event;
using test::key_event;
using test::push;
using test::wheel_event;
using test::window_event;

class WindowFlightKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::start_window_test();
        std::string city = test::read_file(std::string(SOURCE_DIR) + "/data/city.v10");
        char message[256];
        ASSERT_TRUE(v10_load_bytes(reinterpret_cast<const uint8_t*>(city.data()), city.size(), message, sizeof message));
        init_camera();
        ready_scene();
        init_height_limits();
        reset_rates();
        ASSERT_EQ(start_window_host(), 0);
        pc_set_video_mode(VIDEO_MODE_TEXT);
        push(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
        pc_host->input_tick();
        init_display();
    }
    void TearDown() override
    {
        stop_host();
        pc_reset_input();
        test::unset_host_settings();
        init_camera();
        reset_rates();
        vertex_count = polygon_count = 0;
    }
    static void reset_rates() { mouse_turn = mouse_move = climb_rate = flight_key = height_floor = quit_requested = 0; }
    // Passes of the frame loop as run_viewer makes them: the host's slice,
    // the key test, the camera, the frame.
    static void passes(int n)
    {
        for (int i = 0; i < n; i++) {
            pc_host->input_tick();
            test_key();
            update_camera();
            render_frame();
        }
    }
    static std::string screen() { return std::string(reinterpret_cast<const char*>(pc_display_ram), PC_DISPLAY_BYTES); }
    static std::string title() { return SDL_GetWindowTitle(window_host_window()); }
};

TEST_F(WindowFlightKeys, PageUpAndTheWheelClimbHomeTiltsDeleteLevelsTheBrakeStops)
{
    passes(1);
    std::string level = screen();
    push(key_event(SDLK_PAGEUP));
    passes(3);
    EXPECT_EQ(climb_rate, CLIMB_STEP);
    push(wheel_event(2));  // two notches: two presses more
    passes(5);
    EXPECT_EQ(climb_rate, 3 * CLIMB_STEP);
    passes(20);
    EXPECT_GT(camera.z, 40 * FIXED_ONE);
    std::string risen = screen();
    EXPECT_NE(risen, level) << "the view rose";

    push(key_event(SDLK_HOME));
    passes(3);
    EXPECT_EQ(camera.pitch, PITCH_STEP);
    EXPECT_NE(screen(), risen) << "the view tilted";
    SDL_Delay(300);  // the title follows a few times a second
    pc_host->input_tick();
    char expected[96];
    std::snprintf(expected, sizeof expected, "height %d  pitch +%d", fixed_to_int(camera.z), PITCH_STEP);
    EXPECT_NE(title().find(expected), std::string::npos) << title();

    push(key_event(SDLK_DELETE));
    push(wheel_event(-1));
    passes(5);
    EXPECT_EQ(camera.pitch, 0);
    EXPECT_EQ(climb_rate, 2 * CLIMB_STEP);
    push(click_event(SDL_BUTTON_MIDDLE));
    passes(4);
    EXPECT_EQ(climb_rate, 0);
    Fixed stopped = camera.z;
    passes(3);
    EXPECT_EQ(camera.z, stopped);
}

TEST_F(WindowFlightKeys, PageDownAndEndDescendAndLookDownToTheirLimits)
{
    for (int i = 0; i < 40; i++)
        push(key_event(SDLK_END));
    push(key_event(SDLK_PAGEDOWN));
    passes(90);
    EXPECT_EQ(signed_pitch(camera.pitch), -PITCH_DOWN_LIMIT);
    EXPECT_EQ(camera.z, height_floor) << "the city's lowest point";
    EXPECT_EQ(climb_rate, 0);
}

}  // namespace
