// A flight in the terminal, recorded with SKYROAM_RECORD: the arrows, the
// mouse and the brake (Space); the status line with the rates; and the
// record played headless into the same frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal_support.h"

namespace {

using namespace terminal_test;

TEST_F(TerminalInTmux, RecordedFlightWithBrakesReplaysHeadlessIntoTheSameFrames)
{
    test::write_file(dir + "/ring.v10", ring_scene());
    start(100, 40, "COLORTERM=truecolor SKYROAM_HZ=40 SKYROAM_RECORD=record.txt");
    ASSERT_TRUE(wait_for("Enter filename (filename.V10) :")) << screen();
    keys("-l rinx");
    // Erases the mistyped x, so the line entered is ring.v10. The record is searched for that
    // corrected name further down.
    keys("BSpace");
    keys("-l g.v10");
    keys("Enter");
    ASSERT_TRUE(wait_for("HELP SCREEN"));
    keys("q");
    ASSERT_TRUE(wait_for("turn 0  speed 0")) << "the status line below the picture: " << screen();

    keys("Right");
    keys("Right");
    keys("Up");
    // One arrow press counts 32: two to the right give +64, one up gives -32.
    ASSERT_TRUE(wait_for("turn +64  speed -32")) << screen();
    std::this_thread::sleep_for(300ms);
    keys("Space");  // the brake
    ASSERT_TRUE(wait_for("turn 0  speed 0")) << screen();
    std::this_thread::sleep_for(300ms);
    // The count is also the index of the first frame to arrive after it. At 40 Hz, 300 ms bring
    // about 12 more, and the assertion below asks for at least four, so the comparison spans
    // several frames.
    size_t braked = test::read_frames(frames).size();
    std::this_thread::sleep_for(300ms);
    std::vector<std::string> shown = test::read_frames(frames);
    ASSERT_GT(shown.size(), braked + 3);
    EXPECT_EQ(shown[braked], shown.back()) << "the camera is still after one brake";

    mouse_at(50, 20);
    mouse_at(38, 22);  // left and back
    std::this_thread::sleep_for(300ms);
    keys("?");
    ASSERT_TRUE(wait_for("HELP SCREEN"));
    keys("x");
    std::this_thread::sleep_for(200ms);
    keys("Space");
    keys("Down");
    std::this_thread::sleep_for(300ms);
    keys("Escape");
    ASSERT_EQ(wait_for_exit(), 0);

    std::string record = test::read_file(dir + "/record.txt");
    EXPECT_NE(record.find("# typed at the prompt: ring.v10\n"), std::string::npos) << record;
    // The motion stood at +64 and -32 when Space was pressed, so what cancels it is -64 and 32.
    EXPECT_NE(record.find("\n- -64 32\n"), std::string::npos) << "the brake as the motion it delivered: " << record;
    mkdir((dir + "/headless").c_str(), 0700);
    // The headless run gets the name on standard input and writes its frames to a folder of its
    // own, so those of the terminal run stay for the comparison.
    test::RunResult headless = test::run({SKYROAM_BINARY}, dir,
                                         {"SKYROAM_HOST=headless", "SKYROAM_REPLAY=record.txt", "SKYROAM_FRAMES=headless"},
                                         "ring.v10\n");
    ASSERT_EQ(headless.status, 0) << headless.err;
    std::vector<std::string> terminal_frames = test::read_frames(frames);
    std::vector<std::string> headless_frames = test::read_frames(dir + "/headless");
    ASSERT_GT(terminal_frames.size(), 30u);
    // Equal counts come first: the loop below indexes both lists with one counter.
    ASSERT_EQ(headless_frames.size(), terminal_frames.size()) << record;
    for (size_t i = 0; i < terminal_frames.size(); i++)
        ASSERT_EQ(terminal_frames[i], headless_frames[i]) << "frame " << i;
    // The view must have changed during the flight, or two runs that never moved would agree as
    // well.
    EXPECT_NE(terminal_frames[1], terminal_frames.back());
}

// A record that cannot be written is said, and the run ends with status 1.
TEST_F(TerminalInTmux, ARecordThatCannotBeWrittenFailsTheRun)
{
    test::write_file(dir + "/ring.v10", ring_scene());
    // On Linux /dev/full can be opened, but writing to it fails as on a full disk, so the failure
    // comes from the write and not from the open.
    start(100, 40, "SKYROAM_HZ=40 SKYROAM_RECORD=/dev/full", "2>err");
    ASSERT_TRUE(wait_for("Enter filename (filename.V10) :")) << screen();
    keys("-l ring.v10");
    keys("Enter");
    ASSERT_TRUE(wait_for("HELP SCREEN"));
    keys("q");
    std::this_thread::sleep_for(200ms);
    keys("Escape");
    EXPECT_EQ(wait_for_exit(), 1);
    std::string err = test::read_file(dir + "/err");
    EXPECT_NE(err.find("/dev/full"), std::string::npos) << err;
}

}  // namespace
