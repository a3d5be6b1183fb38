// The window on a Wayland compositor: weston, nested in an X server of its
// own (Xvfb), with the X server's pointer and keyboard as its seat. The
// window opens on Wayland although DISPLAY is set too, reaches the flight,
// and counts no motion until the click that has the pointer locked.
#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string shell_word(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool installed(const char* program) { return std::system(("command -v " + std::string(program) + " >/dev/null").c_str()) == 0; }

// How weston's log names the X window it shows its output in.
constexpr const char* WINDOW_ID = "window id ";

class WindowOnWayland : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "weston", "xdotool"})
            if (!installed(program))
                GTEST_SKIP() << program << " is not installed (scripts/deps test installs it)";
        dir = test::make_temp_dir();
        chmod(dir.c_str(), 0700);  // the Wayland socket's folder
        test::write_file(dir + "/city.v10", test::read_file(SOURCE_DIR "/data/city.v10"));
        mkdir((dir + "/frames").c_str(), 0700);
        background("Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>display 2>xvfb.log", "xvfb");
        ASSERT_TRUE(wait_until([&] { return !test::read_file(dir + "/display").empty(); })) << "Xvfb did not start";
        display = ":";  // built up a piece at a time: GCC 12 warns wrongly on a literal plus a string here
        display += std::to_string(std::stoi(test::read_file(dir + "/display")));
        background(x_env() + " XDG_RUNTIME_DIR=" + shell_word(dir) + " weston --backend=x11-backend.so --socket=wl-skyroam --width=800 "
                             "--height=600 --idle-time=0 >weston.log 2>&1",
                   "weston");
        // Its X window, as its log names it, once its socket is there.
        ASSERT_TRUE(wait_until([&] {
            struct stat info;
            return stat((dir + "/wl-skyroam").c_str(), &info) == 0 &&
                   test::read_file(dir + "/weston.log").find(WINDOW_ID) != std::string::npos;
        })) << "weston did not start: " << test::read_file(dir + "/weston.log");
        std::string log = test::read_file(dir + "/weston.log");
        weston_window = std::to_string(std::stoul(log.substr(log.find(WINDOW_ID) + std::strlen(WINDOW_ID))));
    }
    void TearDown() override
    {
        for (const char* name : {"skyroam", "weston", "xvfb"}) {
            std::string pid = test::read_file(dir + "/" + name + ".pid");
            if (!pid.empty())
                kill(std::stoi(pid), SIGTERM);
        }
        std::this_thread::sleep_for(200ms);
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }

    std::string x_env() { return "DISPLAY=" + display; }
    // Starts a program (with environment entries before it) in the folder,
    // in the background, with redirections after it; its pid in NAME.pid and,
    // once it has ended, its exit status in NAME.status.
    void background(const std::string& command, const std::string& name)
    {
        std::string started = "sh -c 'echo $$ > " + name + ".pid; exec \"$0\" \"$@\"' env -u SDL_VIDEODRIVER " + command;
        ASSERT_EQ(0, std::system(("cd " + shell_word(dir) + " && { (" + started + "; echo $? > " + name + ".status) & }").c_str()));
    }
    std::string shell(const std::string& command)
    {
        std::string out;
        if (FILE* p = popen(("cd " + shell_word(dir) + " && " + command + " 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
                out.append(buffer, n);
            pclose(p);
        }
        return out;
    }
    std::string x_window(const std::string& name)
    {
        std::string id = shell(x_env() + " xdotool search --name " + shell_word(name));
        return id.substr(0, id.find('\n'));
    }
    void xdotool(const std::string& args) { shell(x_env() + " xdotool " + args); }
    template <class Condition>
    bool wait_until(Condition condition, std::chrono::seconds limit = 15s)
    {
        for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(50ms))
            if (condition())
                return true;
        return false;
    }
    // The motion of the record's slices after the first that holds key first, up to
    // the one that holds key last.
    std::vector<std::pair<int, int>> motion_between(int first, int last)
    {
        std::vector<std::pair<int, int>> motion;
        std::ifstream record(dir + "/record.txt");
        bool after = false;
        for (std::string keys; record >> keys;) {
            if (keys[0] == '#') {
                std::getline(record, keys);
                continue;
            }
            int h = 0, v = 0;
            record >> h >> v;
            if (after && keys == std::to_string(last))
                break;
            if (after)
                motion.push_back({h, v});
            after = after || keys == std::to_string(first);
        }
        return motion;
    }
    // Moves the X pointer over weston's window in steps.
    void move_pointer(int y)
    {
        for (int x = 300; x <= 500; x += 40) {
            xdotool("mousemove --window " + weston_window + " " + std::to_string(x) + " " + std::to_string(y));
            std::this_thread::sleep_for(60ms);
        }
    }

    std::string dir, display, weston_window;
};

TEST_F(WindowOnWayland, ReachesTheFlightAndCountsNoMotionBeforeTheLock)
{
    // In the sanitizer build, leaks are not looked for here: the libraries
    // under SDL's Wayland driver (the GL driver it loads and unloads,
    // libdecor) keep memory at exit in frames no suppression can name.
    background(x_env() + " ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 WAYLAND_DISPLAY=wl-skyroam XDG_RUNTIME_DIR=" + shell_word(dir) + " SKYROAM_HOST=window SKYROAM_RECORD=record.txt "
                         "SKYROAM_FRAMES=frames " + shell_word(SKYROAM_BINARY) + " city.v10 >out.txt 2>err.txt",
               "skyroam");
    xdotool("mousemove --window " + weston_window + " 400 300");
    xdotool("windowfocus " + weston_window);
    // The help screen waits for a key: Space until the flight shows frames.
    ASSERT_TRUE(wait_until([&] {
        xdotool("key space");
        std::this_thread::sleep_for(250ms);
        return !test::read_frames(dir + "/frames").empty();
    })) << "no flight: " << test::read_file(dir + "/err.txt");
    EXPECT_EQ(x_window("SKYROAM"), "") << "the window opened on X11 although WAYLAND_DISPLAY is set";

    // The record is read once the program has ended, when it is all written:
    // the motion before the click comes between Space and "a" (which the
    // flight ignores). (Weston's x11 backend does not pass the X pointer's
    // moves on reliably once the pointer is locked, so the motion after the
    // lock is not checked here.)
    move_pointer(280);  // before any click: the compositor has not locked the pointer
    std::this_thread::sleep_for(300ms);
    xdotool("key a");
    xdotool("click 1");
    std::this_thread::sleep_for(300ms);
    xdotool("key Escape");
    ASSERT_TRUE(wait_until([&] { return !test::read_file(dir + "/skyroam.status").empty(); })) << "ESC did not end it";
    EXPECT_EQ(std::stoi(test::read_file(dir + "/skyroam.status")), 0) << test::read_file(dir + "/err.txt");

    auto before = motion_between(' ', 'a');
    ASSERT_FALSE(before.empty());
    for (auto [h, v] : before)
        ASSERT_TRUE(h == 0 && v == 0) << "motion counted before the lock: " << h << " " << v;
}

// weston's headless backend offers no seat, where SDL 2.26 would crash:
// the window says why it cannot open, with status 1, and no crash.
TEST(WindowOnWaylandWithoutSeat, IsRefusedWithAMessage)
{
    if (!installed("weston"))
        GTEST_SKIP() << "weston is not installed (scripts/deps test installs it)";
    std::string dir = test::make_temp_dir();
    chmod(dir.c_str(), 0700);
    std::string in_dir = "cd " + shell_word(dir) + " && ";
    ASSERT_EQ(0, std::system((in_dir + "{ (XDG_RUNTIME_DIR=" + shell_word(dir) + " sh -c 'echo $$ > weston.pid; exec weston --backend=headless-backend.so --socket=wl-bare "
                          "--idle-time=0' >weston.log 2>&1) & }").c_str()));
    struct stat info;
    for (auto end = Clock::now() + 15s; stat((dir + "/wl-bare").c_str(), &info) != 0 && Clock::now() < end;)
        std::this_thread::sleep_for(50ms);
    test::write_file(dir + "/city.v10", test::read_file(SOURCE_DIR "/data/city.v10"));
    auto r = test::run({SKYROAM_BINARY, "city.v10"}, dir,
                       {"XDG_RUNTIME_DIR=" + dir, "WAYLAND_DISPLAY=wl-bare", "SKYROAM_HOST=window", "DISPLAY=", "SDL_VIDEODRIVER="}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open a window: the Wayland compositor offers no seat"), std::string::npos) << r.err;
    std::string pid = test::read_file(dir + "/weston.pid");
    if (!pid.empty())
        kill(std::stoi(pid), SIGTERM);
    std::this_thread::sleep_for(200ms);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
