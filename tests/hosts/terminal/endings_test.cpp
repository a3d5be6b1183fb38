// However the terminal host ends (Ctrl+C, a signal, a crash), the terminal
// is given back as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "terminal_support.h"

namespace {

using namespace terminal_test;

constexpr int ANY_FAILURE = -2;  // a crash ends as the build's crash handling says

struct Ending {
    const char* name;
    const char* how;  // a key for send-keys, or a signal for kill
    bool signal;
    int status;
};

void PrintTo(const Ending& e, std::ostream* out) { *out << e.name; }

class TerminalEndings : public TerminalInTmux, public ::testing::WithParamInterface<Ending> {};

TEST_P(TerminalEndings, TheTerminalIsAlwaysRestored)
{
    const Ending& e = GetParam();
    start(90, 30, "COLORTERM=truecolor");
    ASSERT_TRUE(wait_for("Enter filename"));
    keys("Enter");  // no name: the empty viewer, after the failure line
    ASSERT_TRUE(wait_for("Press any key to continue . . ."));
    keys("Space");
    ASSERT_TRUE(wait_for("HELP SCREEN"));
    keys("Space");
    for (auto end = std::chrono::steady_clock::now() + 15s; flags() != "1 1 1 0 0\n" && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(30ms);
    ASSERT_EQ(flags(), "1 1 1 0 0\n");
    if (e.signal) {
        pid_t viewer = viewer_pid();
        ASSERT_GT(viewer, 0);
        int number = std::strcmp(e.how, "TERM") == 0 ? SIGTERM : std::strcmp(e.how, "HUP") == 0 ? SIGHUP : SIGSEGV;
        kill(viewer, number);
    } else {
        keys(e.how);
    }
    int status = wait_for_exit();
    if (e.status == ANY_FAILURE) {
        EXPECT_GT(status, 0);
    } else {
        EXPECT_EQ(status, e.status);
    }
    expect_terminal_restored();
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalEndings,
                         ::testing::Values(Ending{"CtrlC", "C-c", false, 130}, Ending{"Term", "TERM", true, 143},
                                           Ending{"HangUp", "HUP", true, 129},
                                           Ending{"Crash", "SEGV", true, ANY_FAILURE}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
