// The window's wait between passes listens: at a slow pace a key ends it
// soon after it comes and closing the window ends the program at once.
#include <gtest/gtest.h>

#include <SDL.h>
#include <chrono>
#include <cstdlib>

#include "hosts/common/host_exit.h"
#include "hosts/window/host.h"
#include "sdl_events.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double SLOW_HZ_PERIOD = 1.0;  // SKYROAM_HZ=1
constexpr double SOON = 0.25;           // well within a pass, however busy the machine

uint8_t frame[PC_DISPLAY_BYTES];

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void push_escape() { test::push(test::key_event(SDLK_ESCAPE)); }

class WindowWaits : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::start_window_test("1");
    }
    // Graphics, with the pace begun (its first pass does not wait).
    static void start_slow_flight()
    {
        if (start_window_host() != 0)
            std::exit(3);
        pc_set_video_mode(VIDEO_MODE_GRAPHICS);
        pc_present_frame(frame);
    }
    void TearDown() override
    {
        stop_host();
        pc_reset_input();
        test::unset_host_settings();
    }
};

TEST_F(WindowWaits, AKeyEndsASlowPassSoon)
{
    start_slow_flight();
    auto start = Clock::now();
    pc_present_frame(frame);
    EXPECT_GT(seconds_since(start), SLOW_HZ_PERIOD * 0.9) << "the pace holds without a key";

    start = Clock::now();
    push_escape();
    pc_present_frame(frame);
    EXPECT_LT(seconds_since(start), SOON);
    ASSERT_EQ(pc_keys_waiting(), 1);
    EXPECT_EQ(pc_read_key(), 27);
    // The pass that reads the key (the last, for ESC) starts the pace again.
    start = Clock::now();
    pc_present_frame(frame);
    EXPECT_LT(seconds_since(start), SOON);
}

TEST_F(WindowWaits, ClosingTheWindowDuringASlowPassEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            start_slow_flight();  // in the child: SDL does not survive a fork
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            pc_present_frame(frame);
            std::exit(5);  // the pass went by without it
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
