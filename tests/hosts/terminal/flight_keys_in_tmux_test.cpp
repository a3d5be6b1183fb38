// The terminal's flight keys in tmux: Page Up, Home and Delete as the
// terminal sends them, the letters for terminals that send none, the
// wheel, the brake; the status line with the height and the pitch, and the
// record played headless into the same frames.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "terminal_support.h"

namespace {

using namespace terminal_test;

TEST_F(TerminalInTmux, FlightKeysRaiseAndTiltTheViewAndReplayHeadless)
{
    test::write_file(dir + "/ring.v10", ring_scene());
    start(100, 40, "COLORTERM=truecolor SKYROAM_HZ=40 SKYROAM_RECORD=record.txt");
    ASSERT_TRUE(wait_for("Enter filename (filename.V10) :")) << screen();
    keys("-l ring.v10");
    keys("Enter");
    ASSERT_TRUE(wait_for("HELP SCREEN"));
    keys("q");
    ASSERT_TRUE(wait_for("height 0  pitch 0")) << "the status line below the picture: " << screen();
    std::this_thread::sleep_for(200ms);
    size_t level = test::read_frames(frames).size();

    keys("PPage");  // Page Up: climbing a unit a pass
    keys("Home");   // looking up
    ASSERT_TRUE(wait_for("pitch +8")) << screen();
    keys("t");  // T looks up too
    ASSERT_TRUE(wait_for("pitch +16")) << screen();
    std::this_thread::sleep_for(300ms);
    keys("Space");  // the brake stops the climb
    std::this_thread::sleep_for(300ms);
    std::vector<std::string> shown = test::read_frames(frames);
    ASSERT_GT(shown.size(), level + 10);
    EXPECT_NE(shown[level - 1], shown.back()) << "the view rose and tilted";
    std::string status = screen();
    size_t at = status.find("height ");
    ASSERT_NE(at, std::string::npos) << status;
    int height = std::stoi(status.substr(at + 7));
    EXPECT_GT(height, 3) << status;
    std::this_thread::sleep_for(300ms);
    EXPECT_NE(screen().find("height " + std::to_string(height) + "  pitch +16"), std::string::npos)
        << "braked, the height holds: " << screen();

    keys("-l r");  // R climbs, F descends, L levels
    keys("-l r");
    keys("-l f");
    keys("-l l");
    ASSERT_TRUE(wait_for("pitch 0")) << screen();
    keys("Delete");
    keys("NPage");
    keys("-H 1b 5b 3c 36 34 3b 35 30 3b 32 30 4d");  // the wheel a notch up: ESC [ < 64 ; 50 ; 20 M
    std::this_thread::sleep_for(300ms);
    keys("Escape");
    ASSERT_EQ(wait_for_exit(), 0);

    std::string record = test::read_file(dir + "/record.txt");
    int climbs = 0;
    for (size_t at = record.find("0,73"); at != std::string::npos; at = record.find("0,73", at + 1))
        climbs++;
    EXPECT_EQ(climbs, 4) << "Page Up, R twice and the wheel, each as the PC's extended code: " << record;
    EXPECT_NE(record.find("0,71"), std::string::npos) << record;
    EXPECT_NE(record.find("0,76"), std::string::npos) << "the brake's stop of the climb: " << record;
    mkdir((dir + "/headless").c_str(), 0700);
    test::RunResult headless = test::run({SKYROAM_BINARY}, dir,
                                         {"SKYROAM_HOST=headless", "SKYROAM_REPLAY=record.txt", "SKYROAM_FRAMES=headless"},
                                         "ring.v10\n");
    ASSERT_EQ(headless.status, 0) << headless.err;
    std::vector<std::string> terminal_frames = test::read_frames(frames);
    std::vector<std::string> headless_frames = test::read_frames(dir + "/headless");
    ASSERT_EQ(headless_frames.size(), terminal_frames.size()) << record;
    for (size_t i = 0; i < terminal_frames.size(); i++)
        ASSERT_EQ(terminal_frames[i], headless_frames[i]) << "frame " << i;
}

}  // namespace
