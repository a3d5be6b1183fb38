// The terminal host in the hard cases: the shell gets no stray answers or
// keys after a signal or a failure, a stop from outside is mended on
// continue, a slow pace still ends at once on ESC, and a huge terminal is
// flown in a picture of the screen's own size.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "terminal_support.h"

namespace {

using namespace terminal_test;
using Clock = std::chrono::steady_clock;

class TerminalHardEndings : public TerminalInTmux {
protected:
    // From the prompt to the flight over the empty scene.
    void fly()
    {
        ASSERT_TRUE(wait_for("Enter filename")) << screen();
        keys("-l scene.v10");
        keys("Enter");
        ASSERT_TRUE(wait_for("Press any key")) << screen();
        keys("Space");
        for (auto end = Clock::now() + 15s; flags() != "1 1 1 0 0\n" && Clock::now() < end;)
            std::this_thread::sleep_for(30ms);
        ASSERT_EQ(flags(), "1 1 1 0 0\n");
    }
    bool wait_for_frames(size_t count)
    {
        for (auto end = Clock::now() + 15s; Clock::now() < end; std::this_thread::sleep_for(5ms))
            if (exists(frames + "/frame-" + std::string(6 - std::to_string(count - 1).size(), '0') +
                       std::to_string(count - 1) + ".png"))
                return true;
        return false;
    }
};

// However the run ends, keys typed and status answers on their way at the
// end never reach the shell. Stopped, the viewer reads nothing, so keys
// wait in the terminal when the ending comes; unpaced, it nearly always has
// a status query out.
struct Ending {
    const char* name;
    int status;
};

void PrintTo(const Ending& e, std::ostream* out) { *out << e.name; }

class TerminalAbruptEndings : public TerminalHardEndings, public ::testing::WithParamInterface<Ending> {};

TEST_P(TerminalAbruptEndings, LeaveNothingForTheShell)
{
    start(90, 30, "COLORTERM=truecolor SKYROAM_HZ=0");
    fly();
    ASSERT_TRUE(wait_for_frames(50));
    pid_t viewer = viewer_pid();
    ASSERT_GT(viewer, 0);
    kill(viewer, SIGSTOP);  // most likely while it writes a frame, its longest task unpaced
    keys("Up Up a");
    std::this_thread::sleep_for(200ms);
    if (GetParam().status == 2)
        std::filesystem::rename(frames, frames + ".gone");  // the frame cannot be written
    else
        kill(viewer, SIGTERM);
    kill(viewer, SIGCONT);
    EXPECT_EQ(wait_for_exit(), GetParam().status);
    expect_terminal_restored();
    if (GetParam().status == 2) {
        EXPECT_NE(screen().find("skyroam: cannot write "), std::string::npos) << screen();
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalAbruptEndings,
                         ::testing::Values(Ending{"Term", 143}, Ending{"FrameNotWritten", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalHardEndings, AStopFromOutsideIsMendedOnContinue)
{
    start(90, 30, "COLORTERM=truecolor");
    fly();
    pid_t viewer = viewer_pid();
    ASSERT_GT(viewer, 0);
    // Stopped from outside, and the terminal put back in line mode meanwhile,
    // as a shell does when it takes the terminal back.
    kill(viewer, SIGSTOP);
    std::string tty = tmux("display -p -t t '#{pane_tty}'");
    tty.pop_back();
    output_of("stty -F " + shell_quote(tty) + " sane");
    kill(viewer, SIGCONT);
    std::this_thread::sleep_for(300ms);
    keys("Escape");  // in line mode it would wait for Enter
    EXPECT_EQ(wait_for_exit(), 0);
    expect_terminal_restored();
}

TEST_F(TerminalHardEndings, ASlowPaceStillEndsAtOnceOnEscape)
{
    start(90, 30, "COLORTERM=truecolor SKYROAM_HZ=1");
    fly();
    // Just after a pass has begun its second-long wait.
    ASSERT_TRUE(wait_for_frames(3));
    auto pressed = Clock::now();
    keys("Escape");
    for (auto end = pressed + 15s; !exists(dir + "/status") && Clock::now() < end;)
        std::this_thread::sleep_for(5ms);
    double seconds = std::chrono::duration<double>(Clock::now() - pressed).count();
    EXPECT_LT(seconds, 0.5) << "the pass's wait held ESC back";
    EXPECT_EQ(wait_for_exit(), 0);
    expect_terminal_restored();
}

TEST_F(TerminalHardEndings, AHugeTerminalIsFlownInAPictureOfTheScreensSize)
{
    start(90, 30, "COLORTERM=truecolor", "", "stty rows 65535 cols 65535 &&");
    fly();
    ASSERT_TRUE(wait_for_frames(5));
    keys("Escape");
    EXPECT_EQ(wait_for_exit(), 0);
    expect_terminal_restored();
}

}  // namespace
