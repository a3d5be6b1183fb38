// Ctrl+Alt+F5 in the window under SDL's offscreen driver: recording starts
// and stops, the title says so, and the GIF holds the frames presented.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/dac_colour.h"
#include "media/gif_decode.h"
#include "hosts/common/host_exit.h"
#include "hosts/window/host.h"
#include "sdl_events.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A key pressed in the window, and the slice of time that takes it.
void press(SDL_Keycode sym, uint16_t mod)
{
    test::push(test::key_event(sym, mod));
    pc_host->input_tick();
}

std::string title() { return SDL_GetWindowTitle(window_host_window()); }

class WindowRecording : public ::testing::Test {
protected:
    fs::path folder = test::make_temp_dir();
    // Set before SetUp changes the directory, so it still holds the one to go back to.
    fs::path old = fs::current_path();

    void SetUp() override
    {
        test::unset_host_settings();
        // The variables have to be in place before start_window_host, as SDL chooses its drivers
        // while it is being initialised.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        setenv("SKYROAM_HZ", "0", 1);
        pc_reset_input();
        fs::current_path(folder);
        ASSERT_EQ(start_window_host(), 0);
        pc_set_video_mode(VIDEO_MODE_TEXT);
    }

    void TearDown() override
    {
        stop_host();
        pc_reset_input();
        test::unset_host_settings();
        // Leave the folder before deleting it, or the process would stand in a directory that is
        // gone.
        fs::current_path(old);
        fs::remove_all(folder);
    }
};

// Frame n of a flight: a bar that moves one column a pass over a pattern.
std::string frame(int n)
{
    std::string pixels(PC_DISPLAY_BYTES, 0);
    // The pattern reaches at most 39 + 24 = 63, so 255 marks the bar alone. At n = 149 the bar
    // covers columns 189 and 190, still inside the row.
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            pixels[y * 320 + x] = static_cast<char>(x == 40 + n || x == 41 + n ? 255 : (x / 8 + y / 8) % 200);
    return pixels;
}

TEST_F(WindowRecording, CtrlAltF5RecordsThePresentedFramesIntoTheNextFreeGif)
{
    test::write_file("skyroam-0001.gif", "taken");
    test::push(test::window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
    pc_host->input_tick();
    pc_set_video_mode(VIDEO_MODE_GRAPHICS);
    for (int i = 0; i < DAC_ENTRIES; i++) {
        pc_port_write(PORT_DAC_WRITE_INDEX, static_cast<uint8_t>(i));
        for (int c = 0; c < 3; c++)
            pc_port_write(PORT_DAC_DATA, static_cast<uint8_t>((i * (c + 1)) & 0x3F));
    }
    ASSERT_EQ(title(), "SKYROAM - Ctrl+F10 releases the mouse - turn 0  speed 0  height 0  pitch 0");

    testing::internal::CaptureStderr();
    press(SDLK_F5, KMOD_LCTRL | KMOD_LALT);
    EXPECT_EQ(title(), "SKYROAM - turn 0  speed 0  height 0  pitch 0 - recording skyroam-0002.gif");
    EXPECT_EQ(pc_keys_waiting(), 0);
    const int passes = 150;
    std::vector<std::string> shown;
    for (int n = 0; n < passes; n++) {
        shown.push_back(frame(n));
        pc_present_frame(reinterpret_cast<const uint8_t*>(shown.back().data()));
    }
    press(SDLK_F5, KMOD_RCTRL | KMOD_RALT);
    // No longer recording (the encoder may already have said where the file went).
    EXPECT_TRUE(title().ends_with(" - Ctrl+F10 releases the mouse - turn 0  speed 0  height 0  pitch 0")) << title();
    EXPECT_EQ(title().find("recording skyroam"), std::string::npos) << title();
    pc_present_frame(reinterpret_cast<const uint8_t*>(frame(0).data()));  // after the stop: not recorded
    // Once the encoder is done, the title shows where the recording went.
    const std::string saved = "SKYROAM - flight recorded as " + (folder / "skyroam-0002.gif").string() + " (";
    for (int wait = 0; wait < 1000 && title().rfind(saved, 0) != 0; wait++) {
        SDL_Delay(10);
        pc_host->input_tick();
    }
    EXPECT_EQ(title().rfind(saved, 0), 0u) << title();
    stop_host();  // waits for the encoder
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("skyroam: flight recorded as " + (folder / "skyroam-0002.gif").string()), std::string::npos)
        << err;
    EXPECT_EQ(test::read_file("skyroam-0001.gif"), "taken");
    EXPECT_FALSE(fs::exists("skyroam-0001.png"));  // not a screenshot

    test::DecodedGif gif = test::decode_gif("skyroam-0002.gif");
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 200);
    int total = test::total_delay_cs(gif);
    EXPECT_NEAR(total, passes / 0.70086, 2.0);
    // Each frame is the pass nearest its moment, with the DAC's colours.
    uint8_t palette[DAC_ENTRIES][3];
    for (int i = 0; i < DAC_ENTRIES; i++)
        for (int c = 0; c < 3; c++)
            palette[i][c] = widen_dac_component(pc_dac[i][c]);
    int start = 0;
    for (const test::DecodedFrame& f : gif.frames) {
        EXPECT_GE(f.delay_cs, 2);
        size_t pass = std::min<size_t>(std::lround(start * 0.70086), passes - 1);
        EXPECT_TRUE(f.colours == test::colours_of(shown[pass], palette)) << "at " << start;
        start += f.delay_cs;
    }
    EXPECT_GT(gif.frames.size(), 100u);
}

TEST_F(WindowRecording, NoFrameMeansNoFile)
{
    testing::internal::CaptureStderr();
    press(SDLK_F5, KMOD_LCTRL | KMOD_LALT);
    EXPECT_EQ(title(), "SKYROAM - recording skyroam-0001.gif");
    press(SDLK_F5, KMOD_LCTRL | KMOD_LSHIFT);  // the same, where the desktop keeps Ctrl+Alt+F5 for itself
    stop_host();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no recording saved: no frame of the flight was shown"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
