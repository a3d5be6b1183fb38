// The terminal host on a bare pseudo-terminal of our own: passes keep
// their pace while the terminal reads nothing, and the choice of host.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "hosts/common/host_exit.h"
#include "hosts/common/pass_batches.h"
#include "hosts/terminal/host.h"
#include "hosts/terminal/tty.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "terminal_support.h"

namespace {

using namespace terminal_test;

// A temporary folder, removed with everything in it at the end of the test.
struct TempDir {
    std::string path = test::make_temp_dir();
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The viewer on a pseudo-terminal of ours; we read its output when we like.
struct PtyViewer {
    int master = -1;
    pid_t pid = -1;
    std::string seen;

    void start(const std::string& cwd, const std::vector<std::string>& env, int columns, int rows)
    {
        winsize size = {};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            if (chdir(cwd.c_str()) != 0)
                _exit(126);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SKYROAM_HOST");
            unsetenv("COLORTERM");
            setenv("TERM", "xterm-256color", 1);
            unsetenv("STY");
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            setenv("LANG", "C.UTF-8", 1);
            for (const std::string& e : env)
                putenv(const_cast<char*>(e.c_str()));
            execl(SKYROAM_BINARY, SKYROAM_BINARY, nullptr);
            _exit(127);
        }
    }

    // Reads for a while, or until text appears.
    bool read_for(std::chrono::milliseconds time, const std::string& until = "")
    {
        auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buffer[65536];
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) {  // the viewer has closed the terminal
                    std::this_thread::sleep_until(end);
                    return false;
                }
                seen.append(buffer, n);
                if (!until.empty() && seen.find(until) != std::string::npos)
                    return true;
            }
        }
        return until.empty();
    }

    void type(const std::string& bytes)
    {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until the viewer ends; its exit status, or -1.
    int finish()
    {
        for (int i = 0; i < 500; i++) {
            read_for(10ms);
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                read_for(50ms);
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

    ~PtyViewer()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0)
            close(master);
    }
};

TEST(TerminalOnPty, PassesKeepTheirPaceWhileTheTerminalReadsNothing)
{
    TempDir temp;
    std::string dir = temp.path, frames = dir + "/frames";
    mkdir(frames.c_str(), 0700);
    test::write_file(dir + "/scene.v10", ring_scene());
    PtyViewer viewer;
    viewer.start(dir, {"SKYROAM_HZ=50", "SKYROAM_FRAMES=" + frames, "COLORTERM=truecolor"}, 240, 70);
    ASSERT_TRUE(viewer.read_for(10s, "Enter filename"));
    viewer.type("scene.v10\r");
    ASSERT_TRUE(viewer.read_for(10s, "Press any key"));
    viewer.type(" ");
    viewer.read_for(300ms);
    viewer.type("\x1b[C");  // turning: every frame changes many cells
    viewer.read_for(1200ms);            // never answering the status query, as some terminals do
    EXPECT_EQ(viewer.seen.find("0n"), std::string::npos);

    size_t before = test::read_frames(frames).size();
    std::this_thread::sleep_for(1500ms);  // now the terminal takes nothing at all
    size_t during = test::read_frames(frames).size() - before;
    int unread = 0;
    ioctl(viewer.master, FIONREAD, &unread);
    EXPECT_GT(unread, 1000) << "the terminal's buffer should have filled";
    EXPECT_GT(during, 25u) << "passes stopped while the terminal was not reading";

    viewer.type("\x1b");
    EXPECT_EQ(viewer.finish(), 0);
    std::string tail = viewer.seen.substr(viewer.seen.size() - std::min<size_t>(viewer.seen.size(), 200));
    EXPECT_NE(tail.find("\x18\x1b[?1003l"), std::string::npos) << "the restore, after a cancel";
    EXPECT_NE(tail.find("\x1b[?1049l"), std::string::npos);
}

TEST(TerminalOnPty, ChoiceOfHostAndBadSettings)
{
    TempDir temp;
    const std::string& dir = temp.path;
    {
        PtyViewer viewer;  // a dumb terminal gets the plain console of the headless host
        viewer.start(dir, {"TERM=dumb"}, 80, 24);
        ASSERT_TRUE(viewer.read_for(10s, "Enter filename (filename.V10) : "));
        viewer.type("\r");
        EXPECT_EQ(viewer.finish(), 3);  // no name: nothing was loaded
        EXPECT_EQ(viewer.seen.find("\x1b["), std::string::npos);
    }
    struct Case {
        std::vector<std::string> env;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"SKYROAM_HOST=terminal"}, 2, "the terminal host needs a terminal on standard input and output"},
        {{"SKYROAM_HOST=terminal", "SKYROAM_HZ=fast"}, 2, "SKYROAM_HZ='fast' is not a rate"},
        {{"SKYROAM_HOST=terminal", "SKYROAM_HZ=-1"}, 2, "SKYROAM_HZ='-1' is not a rate"},
        {{"SKYROAM_HOST=terminal", "SKYROAM_MOUSE=0"}, 2, "SKYROAM_MOUSE='0' is not a factor above 0"},
        {{"SKYROAM_HOST=terminal", "SKYROAM_FRAMES=nowhere"}, 2, "cannot write frames into nowhere"},
        {{"TERM=xterm"}, 3, ""},  // no terminal on standard input: headless, and no name loaded
    };
    for (const Case& c : cases) {
        auto r = test::run({SKYROAM_BINARY}, dir, c.env, "\n");
        EXPECT_EQ(r.status, c.status) << c.env.back();
        if (!c.message.empty()) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.out.find("Enter filename"), std::string::npos);
        }
    }
}

}  // namespace

// A still camera writes nothing after its first frame while the passes go
// on; a turn writes every changed frame.
TEST(TerminalOnPty, AStillPictureWritesNothing)
{
    TempDir temp;
    std::string dir = temp.path, frames = dir + "/frames";
    mkdir(frames.c_str(), 0700);
    test::write_file(dir + "/scene.v10", ring_scene());
    PtyViewer viewer;
    viewer.start(dir, {"SKYROAM_HZ=200", "SKYROAM_FRAMES=" + frames, "COLORTERM=truecolor"}, 120, 40);
    ASSERT_TRUE(viewer.read_for(10s, "Enter filename"));
    viewer.type("scene.v10\r");
    ASSERT_TRUE(viewer.read_for(10s, "Press any key"));
    viewer.type(" ");
    viewer.read_for(1000ms);  // the first frame and the status line
    size_t passes = test::read_frames(frames).size();
    viewer.seen.clear();
    viewer.read_for(1500ms);
    EXPECT_GT(test::read_frames(frames).size(), passes + 100) << "the passes go on";
    EXPECT_EQ(viewer.seen.size(), 0u) << "a still picture is not drawn again";
    viewer.type("\x1b[C");  // turning
    viewer.read_for(1000ms);
    EXPECT_GT(viewer.seen.size(), 10000u);
    viewer.type("\x1b");
    EXPECT_EQ(viewer.finish(), 0);
}

namespace {

// The terminal host run in this process on a pseudo-terminal of ours as
// its standard input and output, whose output a thread reads and drops;
// standard input and output are given back at the end.
class TerminalHostOnPty {
public:
    // hz: the pace of passes (SKYROAM_HZ); 0, unpaced.
    explicit TerminalHostOnPty(const char* hz = "0")
    {
        winsize size = {};
        size.ws_col = 120;
        size.ws_row = 40;
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
            return;
        reader = std::thread([this] {
            char buffer[65536];
            for (;;) {
                pollfd p = {master, POLLIN, 0};
                int ready = poll(&p, 1, 20);
                if (ready > 0 && read(master, buffer, sizeof buffer) <= 0)
                    return;  // the terminal's last end is closed
                if (ready == 0 && done)
                    return;
            }
        });
        saved_in = dup(STDIN_FILENO);
        saved_out = dup(STDOUT_FILENO);
        std::fflush(stdout);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        test::unset_host_settings();
        setenv("SKYROAM_HZ", hz, 1);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        started = start_terminal_host() == 0;
        // A terminal that answers no status query, known at once rather than
        // after the probe's wait: every frame goes out as it comes.
        status_answers = StatusAnswers::never;
    }
    ~TerminalHostOnPty()
    {
        if (master < 0)
            return;
        if (started)
            stop_host();
        std::fflush(stdout);
        dup2(saved_in, STDIN_FILENO);
        dup2(saved_out, STDOUT_FILENO);
        close(saved_in);
        close(saved_out);
        close(slave);
        done = true;
        reader.join();
        close(master);
        pc_reset_input();
        test::unset_host_settings();
    }
    bool started = false;

    // Bytes as the terminal's user types them.
    void type(const std::string& bytes)
    {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

private:
    int master = -1, slave = -1, saved_in = -1, saved_out = -1;
    std::atomic<bool> done{false};
    std::thread reader;
};

// Times the picture is scaled and composed while run runs.
template <typename F> unsigned long composes_during(F&& run)
{
    unsigned long before = terminal_host_composes();
    run();
    return terminal_host_composes() - before;
}

}  // namespace

// The picture is scaled and composed only for a frame the terminal does
// not show yet: a still camera once over many passes, a turn every
// changed frame, a change of the DAC too, and after a mode change the
// first pass's frame, even one equal to the last frame shown.
TEST(TerminalOnPty, OnlyAChangedFrameIsComposed)
{
    constexpr int STILL_PASSES = 200;
    constexpr int TURN_PASSES = 40;
    static uint8_t frame[PC_DISPLAY_BYTES];
    std::memset(frame, 3, sizeof frame);
    // Counted with the terminal ours; checked once standard output is back.
    unsigned long still = 0, turn = 0, dac = 0, text = 0, mode_change_again = 0;
    bool started;
    {
        TerminalHostOnPty host;
        started = host.started;
        if (started) {
            // The cleared screen waits behind the modes written before it;
            // the first pass's frame takes its place, and is the only one
            // composed while the camera is still.
            still = composes_during([] {
                pc_set_video_mode(VIDEO_MODE_GRAPHICS);
                for (int pass = 0; pass < STILL_PASSES; pass++)
                    pc_present_frame(frame);
            });
            // A turn: each frame differs from the last, if only by one pixel.
            turn = composes_during([] {
                for (int pass = 0; pass < TURN_PASSES; pass++) {
                    frame[pass * 1000] ^= 1;
                    pc_present_frame(frame);
                }
            });
            dac = composes_during([] {
                pc_port_write(PORT_DAC_WRITE_INDEX, 3);
                for (uint8_t c : {1, 2, 3})
                    pc_port_write(PORT_DAC_DATA, c);
                pc_present_frame(frame);
                pc_present_frame(frame);
            });
            text = composes_during([] {
                pc_set_video_mode(VIDEO_MODE_TEXT);
                pc_console_write("Press any key\n");
            });
            // The same picture as before the text: drawn again all the same.
            mode_change_again = composes_during([] {
                pc_set_video_mode(VIDEO_MODE_GRAPHICS);
                pc_present_frame(frame);
                pc_present_frame(frame);
            });
        }
    }
    ASSERT_TRUE(started);
    EXPECT_EQ(still, 1u) << "a mode change, then a still camera";
    EXPECT_EQ(turn, static_cast<unsigned long>(TURN_PASSES)) << "a turn";
    EXPECT_EQ(dac, 1u) << "a colour of the DAC is the picture too";
    EXPECT_EQ(text, 0u) << "text is no picture";
    EXPECT_EQ(mode_change_again, 1u) << "back from text, the same frame at its first pass";
}

// A still camera runs its passes in batches, each on its own tick of the
// grid; a key that comes during a batch's sleep reaches the pass it reaches
// with one pass a tick, the first whose tick is after it came, and the
// passes go on one a tick from there.
TEST(TerminalOnPty, AStillCameraRunsItsPassesInBatches)
{
    constexpr double HZ = 200, PERIOD = 1 / HZ;
    constexpr int BATCHED_PASSES = 200;
    static uint8_t frame[PC_DISPLAY_BYTES];
    std::memset(frame, 5, sizeof frame);
    // Counted with the terminal ours; checked once standard output is back.
    unsigned long waits_in_spell = 0, waits_batched = 0, waits_after_key = 0;
    int uneven_ticks = 0, key_pass = -1;
    double key_written = 0, tick_before_key = 0, tick_of_key = 0;
    bool started;
    {
        TerminalHostOnPty host("200");
        started = host.started;
        if (started) {
            pc_reset_input();
            // The first pass draws the picture; the still spell follows it,
            // and the wait of its last pass is the first batch.
            pc_set_video_mode(VIDEO_MODE_GRAPHICS);
            unsigned long before = terminal_host_batch_waits();
            for (int pass = 0; pass < STILL_PASSES_BEFORE_BATCHES; pass++)
                pc_present_frame(frame);
            waits_in_spell = terminal_host_batch_waits() - before;
            before = terminal_host_batch_waits();
            double last = terminal_host_last_tick();
            for (int pass = 0; pass < BATCHED_PASSES; pass++) {
                pc_present_frame(frame);
                if (std::abs(terminal_host_last_tick() - last - PERIOD) > 1e-6)
                    uneven_ticks++;
                last = terminal_host_last_tick();
            }
            waits_batched = terminal_host_batch_waits() - before;
            // The key comes a little into a batch's sleep.
            std::atomic<double> written{0};
            std::thread typist([&] {
                unsigned long waits = terminal_host_batch_waits();
                while (terminal_host_batch_waits() == waits)
                    std::this_thread::sleep_for(1ms);
                std::this_thread::sleep_for(30ms);
                written = now();
                host.type("x");
            });
            for (int pass = 0; pass < 1000 && pc_keys_waiting() == 0; pass++) {
                tick_before_key = terminal_host_last_tick();
                pc_present_frame(frame);
                if (pc_keys_waiting() > 0)
                    key_pass = pass;
            }
            typist.join();
            key_written = written;
            tick_of_key = terminal_host_last_tick();
            before = terminal_host_batch_waits();
            for (int pass = 0; pass < STILL_PASSES_BEFORE_BATCHES / 2; pass++)
                pc_present_frame(frame);
            waits_after_key = terminal_host_batch_waits() - before;
            pc_reset_input();
        }
    }
    ASSERT_TRUE(started);
    EXPECT_EQ(waits_in_spell, 0u) << "one pass a tick through the still spell";
    // A batch is 40 passes long at 200 a second; a slow machine makes them longer.
    EXPECT_GE(waits_batched, 1u);
    EXPECT_LE(waits_batched, static_cast<unsigned long>(BATCHED_PASSES / 10)) << "passes a batch";
    EXPECT_EQ(uneven_ticks, 0) << "batched passes keep to the grid of ticks";
    ASSERT_GE(key_pass, 0) << "the key never reached the PC";
    EXPECT_GE(tick_of_key, key_written) << "a pass before the key's time saw it";
    // The host notices the key as soon as it comes, not at the batch's end.
    EXPECT_LT(tick_before_key, key_written + BATCH_SECONDS / 2) << "the key came late, at the batch's end";
    EXPECT_EQ(waits_after_key, 0u) << "the key ends the batches";
}
