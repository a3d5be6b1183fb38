// The window presents only what changed: a still picture once, every
// changed frame, and at once after a mode change or an expose.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hosts/common/host_exit.h"
#include "hosts/common/screen_picture.h"
#include "hosts/window/host.h"
#include "media/dac_colour.h"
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
        test::start_window_test();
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

uint32_t argb_of(const uint8_t rgb[3])
{
    return 0xFF000000u | widen_dac_component(rgb[0]) << 16 | widen_dac_component(rgb[1]) << 8 | widen_dac_component(rgb[2]);
}

// A frame whose changed rows are all that is drawn again shows the whole
// new frame, at whole multiples and through the sharp scaling's last step,
// scaled on the CPU or by the renderer.
TEST_F(WindowPresents, AFrameDrawnAgainInPartShowsWhole)
{
    struct Case {
        int width, height, left;  // the window, and the picture's first column in it
        bool exact;               // 3x in both directions, no 4:3: every pixel is known
        bool by_renderer;
    };
    for (Case c : {Case{960, 600, 0, true, false}, Case{1000, 720, 20, false, false}, Case{960, 600, 0, true, true},
                   Case{1000, 720, 20, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << (c.by_renderer ? " by the renderer" : " on the CPU"));
        stop_host();
        setenv("SKYROAM_ASPECT", c.exact ? "0" : "1", 1);
        window_host_scale_by_renderer(c.by_renderer);
        ASSERT_EQ(start_window_host(), 0);
        window_host_scale_by_renderer(false);
        SDL_SetWindowSize(window_host_window(), c.width, c.height);
        pc_set_video_mode(VIDEO_MODE_GRAPHICS);
        for (int i = 0; i < 256; i++)
            for (int k = 0; k < 3; k++)
                pc_dac[i][k] = static_cast<uint8_t>((i * (k + 2)) & 0x3F);
        for (size_t i = 0; i < PC_DISPLAY_BYTES; i++)
            frame[i] = static_cast<uint8_t>(i % 251);
        pc_present_frame(frame);
        for (int y = 120; y < 130; y++)  // a band of rows changes
            std::memset(frame + y * 320 + 40, 200, 100);
        EXPECT_EQ(presents_during([] { pc_present_frame(frame); }), 1u);
        int w, h;
        SDL_GetRendererOutputSize(window_host_renderer(), &w, &h);
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        ASSERT_EQ(SDL_RenderReadPixels(window_host_renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4), 0);
        int wrong = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                uint32_t want = argb_of(pc_dac[frame[y * 320 + x]]);
                if (c.exact) {
                    for (int k = 0; k < 9; k++)
                        wrong += pixels[(3 * y + k / 3) * w + 3 * x + k % 3] != want;
                } else {
                    // The middle of each source pixel: 3 columns wide, 3.6 rows tall.
                    wrong += pixels[((36 * y + 18) / 10) * w + c.left + 3 * x + 1] != want;
                }
            }
        EXPECT_EQ(wrong, 0);
        // The picture drawn again whole, after an expose, is the same in every pixel.
        test::push(test::window_event(SDL_WINDOWEVENT_EXPOSED));
        EXPECT_EQ(presents_during([] {
                      pc_host->input_tick();
                      pc_present_frame(frame);
                  }),
                  1u);
        std::vector<uint32_t> whole(pixels.size());
        ASSERT_EQ(SDL_RenderReadPixels(window_host_renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, whole.data(), w * 4), 0);
        EXPECT_TRUE(whole == pixels);
    }
}

Uint32 push_a_key(Uint32, void*)
{
    SDL_Event e = test::text_event("k");
    e.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
    return 0;
}

// Text drawn again in part (the rows of cells that changed, through the
// 4:3 step) is the text drawn whole, away from the blinking cursor.
TEST_F(WindowPresents, TextDrawnAgainInPartShowsWhole)
{
    SDL_SetWindowSize(window_host_window(), 1000, 720);
    pc_set_video_mode(VIDEO_MODE_TEXT);
    auto present_on_key = [] {
        test::push(test::text_event("x"));
        pc_host->wait_for_key();
        pc_reset_input();
    };
    auto window_pixels = [] {
        int w, h;
        SDL_GetRendererOutputSize(window_host_renderer(), &w, &h);
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        EXPECT_EQ(SDL_RenderReadPixels(window_host_renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4), 0);
        return pixels;
    };
    pc_console_write("Enter filename: ");
    present_on_key();
    present_on_key();  // after the window's events of the new size
    pc_console_write("\nline one\nline two\nline three\nline four");
    EXPECT_EQ(presents_during(present_on_key), 1u);
    std::vector<uint32_t> part = window_pixels();
    test::push(test::window_event(SDL_WINDOWEVENT_EXPOSED));
    pc_host->input_tick();
    EXPECT_EQ(presents_during(present_on_key), 1u);
    std::vector<uint32_t> whole = window_pixels();
    ASSERT_EQ(part.size(), whole.size());
    // The cursor is on row 4 of cells: 400 rows of text shown as 720.
    int wrong = 0, lit = 0;
    for (size_t i = 0; i < part.size(); i++) {
        int y = static_cast<int>(i / 1000);
        if (y * 400 / 720 >= 4 * 16 - 1 && y * 400 / 720 <= 5 * 16)
            continue;
        wrong += part[i] != whole[i];
        lit += whole[i] != 0xFF000000u;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lit, 1000) << "the text is there";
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
