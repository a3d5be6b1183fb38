// The window presents only what changed: a still picture once, every
// changed frame, and at once after a mode change or an expose.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <cstring>

#include "hosts/common/host_exit.h"
#include "hosts/common/screen_picture.h"
#include "hosts/window/host.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "sdl_events.h"
#include "test_support.h"

namespace {

constexpr int STILL_PASSES = 200;
constexpr int TURN_PASSES = 40;

uint8_t frame[PC_DISPLAY_BYTES];

class WindowPresents : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::unset_host_settings();
        test::use_offscreen_window();
        setenv("SKYROAM_HZ", "0", 1);
        pc_reset_input();
        ASSERT_EQ(start_window_host(), 0);
    }
    void TearDown() override
    {
        stop_host();
        pc_reset_input();
        test::unset_host_settings();
    }
    // Presentations made by what runs.
    template <typename F> static unsigned long presents_during(F&& run)
    {
        unsigned long before = window_host_presents();
        run();
        return window_host_presents() - before;
    }
};

TEST_F(WindowPresents, StillFramesPresentOnceAndChangedFramesEachTime)
{
    EXPECT_EQ(presents_during([] { pc_set_video_mode(VIDEO_MODE_GRAPHICS); }), 1u) << "a mode change presents at once";
    std::memset(frame, 3, sizeof frame);
    EXPECT_EQ(presents_during([] {
                  for (int pass = 0; pass < STILL_PASSES; pass++)
                      pc_present_frame(frame);
              }),
              1u)
        << "a still camera";
    // A turn: each frame differs from the last, if only by one pixel.
    EXPECT_EQ(presents_during([] {
                  for (int pass = 0; pass < TURN_PASSES; pass++) {
                      frame[pass * 1000] ^= 1;
                      pc_present_frame(frame);
                  }
              }),
              static_cast<unsigned long>(TURN_PASSES));
    // A colour of the DAC is the picture too.
    EXPECT_EQ(presents_during([] {
                  pc_port_write(PORT_DAC_WRITE_INDEX, 3);
                  for (uint8_t c : {1, 2, 3})
                      pc_port_write(PORT_DAC_DATA, c);
                  pc_present_frame(frame);
                  pc_present_frame(frame);
              }),
              1u);
}

TEST_F(WindowPresents, AnExposeOrAResizeDrawsTheSamePictureAgain)
{
    pc_set_video_mode(VIDEO_MODE_GRAPHICS);
    pc_present_frame(frame);
    test::push(test::window_event(SDL_WINDOWEVENT_EXPOSED));
    EXPECT_EQ(presents_during([] {
                  pc_host->input_tick();
                  pc_present_frame(frame);
                  pc_present_frame(frame);
              }),
              1u);
    EXPECT_EQ(presents_during([] {
                  SDL_SetWindowSize(window_host_window(), 640, 480);
                  pc_present_frame(frame);
              }),
              1u);
}

Uint32 push_a_key(Uint32, void*)
{
    SDL_Event e = test::text_event("k");
    e.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
    return 0;
}

TEST_F(WindowPresents, TextIsPresentedWhenACellOrTheCursorChanges)
{
    pc_set_video_mode(VIDEO_MODE_TEXT);
    pc_console_write("Enter filename: ");
    auto wait_for_key = [] {
        pc_host->wait_for_key();
        pc_reset_input();
    };
    test::push(test::text_event("x"));
    EXPECT_EQ(presents_during(wait_for_key), 1u) << "the new text";
    test::push(test::text_event("x"));
    EXPECT_LE(presents_during(wait_for_key), 1u) << "the same text: at most a blink of the cursor";
    pc_console_write("x");
    test::push(test::text_event("x"));
    EXPECT_EQ(presents_during(wait_for_key), 1u) << "a changed cell";
    // A wait of several blinks presents each change of the cursor, and
    // nothing in between.
    constexpr Uint32 WAIT_MS = 1000;
    double changes = WAIT_MS / 1000.0 / (CURSOR_BLINK_SECONDS / 2);
    ASSERT_NE(SDL_AddTimer(WAIT_MS, push_a_key, nullptr), 0) << SDL_GetError();
    unsigned long blinks = presents_during(wait_for_key);
    EXPECT_GE(blinks, static_cast<unsigned long>(changes) - 2);
    EXPECT_LE(blinks, static_cast<unsigned long>(changes) + 2);
}

}  // namespace
