// The terminal host in tmux: the dialogue, the flight in half-block cells
// of either colour depth, resizing, the mouse and arrows, and the listing's pause.
#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "terminal_support.h"

namespace {

using namespace terminal_test;

// Mean column of the lit pixels of a frame.
double lit_centre(const std::string& frame)
{
    double sum = 0, count = 0;
    for (size_t i = 0; i < frame.size(); i++)
        if (frame[i]) {
            sum += static_cast<double>(i % 320);
            count++;
        }
    return count > 0 ? sum / count : -1;
}

TEST_F(TerminalInTmux, DialogueFlightResizeAndEscape)
{
    start(120, 30, "COLORTERM=truecolor SKYROAM_HZ=30");
    ASSERT_TRUE(wait_for("Enter filename (filename.V10) :")) << screen();
    std::string s = screen();
    EXPECT_EQ(s.rfind("\nSKYROAM - fly around a 3d city\n", 0), 0u) << s;  // the text screen at the top left
    EXPECT_NE(s.find("scene.v10\n         1 file(s)"), std::string::npos) << s;
    EXPECT_EQ(flags(), "1 0 0 1 0\n") << "text mode: alternate screen, no mouse, cursor shown";

    keys("-l scenx");  // the line editor edits and echoes through the text screen
    keys("BSpace");
    keys("-l e.v10");
    ASSERT_TRUE(wait_for(": scene.v10\n")) << screen();
    EXPECT_EQ(tmux("display -p -t t '#{cursor_x},#{cursor_y}'"), "41,12\n");
    keys("Enter");
    ASSERT_TRUE(wait_for("Press any key to continue.")) << screen();
    EXPECT_EQ(screen().rfind("HELP SCREEN\n===========\n\nMouse left/right", 0), 0u) << screen();

    keys("Space");
    for (auto end = std::chrono::steady_clock::now() + 15s;
         test::read_frames(frames).size() < 10 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(30ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(flags(), "1 1 1 0 0\n") << "graphics: mouse reports on, cursor hidden";
    expect_picture(120, 30, false);
    if (HasFailure())
        return;
    std::string first = test::read_frames(frames).front();

    keys("Right");  // one rate step: the view turns right, one step a pass
    std::this_thread::sleep_for(500ms);
    keys("Left");   // and back to rest
    std::this_thread::sleep_for(400ms);
    std::vector<std::string> shown = test::read_frames(frames);
    EXPECT_NE(shown.back(), first);
    EXPECT_LT(lit_centre(shown.back()), lit_centre(first) - 1) << "turning right moves the scene left";
    EXPECT_GT(test::lit_pixels(shown.back()), 1000u);
    expect_picture(120, 30, false);  // the changed cells were drawn, and only right

    mouse_at(60, 15);  // the mouse: four columns to the left is one step of turning left
    std::this_thread::sleep_for(100ms);
    mouse_at(56, 15);
    std::this_thread::sleep_for(500ms);
    mouse_at(60, 15);
    std::this_thread::sleep_for(300ms);
    std::string turned_right = shown.back();
    shown = test::read_frames(frames);
    EXPECT_GT(lit_centre(shown.back()), lit_centre(turned_right) + 1) << "turning left moves the scene right";

    tmux("resize-window -t t -x 80 -y 24");
    std::this_thread::sleep_for(500ms);
    expect_picture(80, 24, false);
    // A picture that would fill every row leaves the last one to the rates.
    ASSERT_TRUE(wait_for("\nturn ")) << screen();

    keys("C-F5");  // a screenshot, into the folder it was started in; the status row says so
    ASSERT_TRUE(wait_for("\nscreenshot saved as " + dir + "/skyroam-0001.png")) << screen();
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/skyroam-0001.png"));

    keys("Escape");
    EXPECT_EQ(wait_for_exit(), 0);
    expect_terminal_restored();
}

TEST_F(TerminalInTmux, WithoutTrueColourThe256ColourPaletteIsUsed)
{
    start(100, 40, "SKYROAM_HZ=30 SKYROAM_MOUSE=0.25");
    ASSERT_TRUE(wait_for("Enter filename"));
    keys("-l scene.v10");
    keys("Enter");
    ASSERT_TRUE(wait_for("Press any key"));
    keys("q");
    for (auto end = std::chrono::steady_clock::now() + 15s;
         test::read_frames(frames).size() < 5 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(30ms);
    std::this_thread::sleep_for(200ms);
    expect_picture(100, 40, true);

    // A quarter of the counts: four columns are 8 counts, below one step.
    mouse_at(50, 20);
    mouse_at(54, 20);
    std::this_thread::sleep_for(300ms);
    std::vector<std::string> shown = test::read_frames(frames);
    EXPECT_EQ(shown.back(), shown.front());
    mouse_at(66, 20);  // sixteen columns more: 40 counts, one step a pass
    std::this_thread::sleep_for(300ms);
    EXPECT_NE(test::read_frames(frames).back(), shown.front());
    keys("Escape");
    EXPECT_EQ(wait_for_exit(), 0);
    expect_terminal_restored();
}

TEST_F(TerminalInTmux, TheListingPausesForAnyKey)
{
    for (int i = 0; i < 130; i++)
        test::write_file(dir + "/m" + std::to_string(i) + ".v10", "");
    start(100, 30, "");
    ASSERT_TRUE(wait_for("Press any key to continue . . ."));
    keys("Right");  // a key without a character, whole
    ASSERT_TRUE(wait_for("131 file(s)")) << screen();
    ASSERT_TRUE(wait_for("Enter filename (filename.V10) :"));
    keys("-l scene.v10");
    EXPECT_TRUE(wait_for("(filename.V10) : scene.v10\n")) << "nothing before the name: " << screen();
    keys("Enter");
    ASSERT_TRUE(wait_for("Press any key to continue."));
    keys("F1");  // the help screen too takes any key
    for (auto end = std::chrono::steady_clock::now() + 15s; flags() != "1 1 1 0 0\n" && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(30ms);
    keys("Escape");
    EXPECT_EQ(wait_for_exit(), 0);
}

}  // namespace
