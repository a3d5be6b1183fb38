// The terminal host on a pseudo-terminal that answers as a given terminal
// would, perhaps late: GNU screen's colours, st's answers, a long link's
// Ctrl+C and a hang-up, and a character set without UTF-8.
#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "hosts/terminal/traits.h"
#include "terminal_support.h"

namespace {

using namespace terminal_test;
using Clock = std::chrono::steady_clock;

// Both queries are four bytes long, and answer_queries() relies on that when it cuts four bytes
// out of the output to compare.
constexpr char STATUS_QUERY[] = "\x1b[5n";
constexpr char POSITION_QUERY[] = "\x1b[6n";

// A temporary folder, removed with everything in it at the end of the test.
struct TempDir {
    std::string path = test::make_temp_dir();
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The terminal's side: it reads everything the viewer writes at once and
// answers the queries it answers, each after the link's round trip.
struct AnsweringTerminal {
    // Set these three before start(). A query left unanswered is still counted, so a test can tell
    // whether the viewer goes on sending it.
    bool answers_status = true;
    bool answers_position = true;
    std::chrono::milliseconds round_trip{0};

    int master = -1;
    int slave = -1;  // kept open, to see what input is left once the viewer has gone
    pid_t pid = -1;
    std::string seen;
    // Where in seen the next search for queries begins. It only moves forward, so no query is
    // counted or answered twice.
    size_t scanned = 0;
    int status_queries = 0, position_queries = 0;
    // Answers with the time each falls due. With one round trip for the whole run they are queued
    // in order of time, so pump() need only look at the front.
    std::deque<std::pair<Clock::time_point, std::string>> answers_due;

    void start(const std::string& cwd, const std::vector<std::string>& env)
    {
        winsize size = {};
        size.ws_col = 100;
        size.ws_row = 40;
        // The child gets the slave side as its controlling terminal and standard streams, sized
        // 100 by 40 before the viewer can ask for its size.
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            if (chdir(cwd.c_str()) != 0)
                _exit(126);
            // Cleared so that the terminal or desktop the tests run in can't change what the
            // viewer detects.
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SKYROAM_HOST", "COLORTERM", "STY", "TMUX",
                                     "LC_ALL", "LC_CTYPE"})
                unsetenv(name);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            // Applied after the defaults, so an entry such as LANG=C replaces the one set above.
            // putenv keeps the pointer instead of copying, which is fine here as the strings stay
            // in place until execl.
            for (const std::string& e : env)
                putenv(const_cast<char*>(e.c_str()));
            execl(SKYROAM_BINARY, SKYROAM_BINARY, "scene.v10", nullptr);
            _exit(127);
        }
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's own controlling terminal. On
        // Linux an open slave also keeps reads of the master from failing once the viewer has
        // closed its side.
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }

    void answer_queries()
    {
        // A query can be split between two reads. With fewer than four bytes from the escape on,
        // the loop ends without moving scanned, and the next call finds the same escape again: at
        // 100 with 103 bytes seen, it waits for the 104th.
        for (size_t at; (at = seen.find("\x1b[", scanned)) != std::string::npos && at + 4 <= seen.size();) {
            std::string query = seen.substr(at, 4);
            // Steps past the two introducer bytes only, so other sequences are skipped without
            // having to know their length.
            scanned = at + 2;
            if (query == STATUS_QUERY) {
                status_queries++;
                if (answers_status)
                    answers_due.push_back({Clock::now() + round_trip, "\x1b[0n"});
            } else if (query == POSITION_QUERY) {
                position_queries++;
                if (answers_position)
                    answers_due.push_back({Clock::now() + round_trip, "\x1b[1;1R"});
            }
        }
    }

    // Reads, answers and writes due answers for a while, or until text appears.
    bool pump(std::chrono::milliseconds time, const std::string& until = "")
    {
        // Without a text to wait for, this runs for the whole time and returns true; with one,
        // false means the time ran out. The search covers everything seen since the start, so text
        // shown earlier matches too, but it is made only after new output has been read.
        for (auto end = Clock::now() + time; Clock::now() < end;) {
            while (!answers_due.empty() && answers_due.front().first <= Clock::now()) {
                const std::string& a = answers_due.front().second;
                if (write(master, a.data(), a.size()) != static_cast<ssize_t>(a.size()))
                    ADD_FAILURE() << "could not answer";
                answers_due.pop_front();
            }
            // The short timeout brings the loop back to the due answers about every 5 ms, even
            // when the viewer is silent.
            pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
                char buffer[65536];
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n > 0)
                    seen.append(buffer, static_cast<size_t>(n));
                answer_queries();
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

    // From the start to the flight: the name is on the command line.
    void fly()
    {
        ASSERT_TRUE(pump(10s, "Press any key")) << seen;
        type(" ");
        ASSERT_TRUE(pump(10s, "\x1b[?1003h")) << "the flight's mouse reporting";
    }

    // Answers on until the viewer has ended and every answer owed has gone
    // out; the exit status (128 + N for signal N), or -1.
    int finish()
    {
        int status = -1;
        // The waiting has to go on pumping: a viewer whose output is not read can block on a full
        // terminal buffer, and one waiting for an answer would not get it. WNOHANG keeps waitpid
        // from stopping that.
        for (auto end = Clock::now() + 20s; Clock::now() < end && pid > 0;) {
            pump(10ms);
            int raw = 0;
            if (waitpid(pid, &raw, WNOHANG) == pid) {
                // Once reaped, the number may be given to another process, so the destructor must
                // not signal it.
                pid = -1;
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
            }
        }
        // Answers still queued go out even though the viewer has gone. One that it did not wait
        // for thus lands in the input, where input_left() counts it.
        pump(round_trip + 300ms);
        return status;
    }

    // What input the viewer left unread for the shell after it.
    int input_left()
    {
        termios modes;
        tcgetattr(slave, &modes);
        cfmakeraw(&modes);  // in line mode a partial line would not be counted
        // TCSANOW leaves the unread input in place; a flushing change would throw away what is to
        // be counted.
        tcsetattr(slave, TCSANOW, &modes);
        int unread = 0;
        ioctl(slave, FIONREAD, &unread);
        return unread;
    }

    ~AnsweringTerminal()
    {
        // Reached with a live viewer when a test stops early or finish() runs out of time.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
    }
};

// Gives each test its own folder with a scene and a place for frames. The tests hold their
// AnsweringTerminal as a local, so a viewer still running is killed before the folder is removed.
class TerminalOverLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        frames = temp.path + "/frames";
        mkdir(frames.c_str(), 0700);
        test::write_file(temp.path + "/scene.v10", ring_scene());
    }
    TempDir temp;
    std::string frames;
};

TEST(TerminalTraits, ColoursAndCharacterSetFromTheEnvironment)
{
    // A null pointer stands for a variable that is not set.
    struct Case {
        const char *colorterm, *term, *sty, *tmux;
        ColourDepth depth;
    };
    // The last two rows differ from plain tmux and plain screen: TMUX lets a TERM beginning with
    // "screen" keep 24-bit colour, but a set STY brings the palette even with TMUX there.
    const Case colour_cases[] = {
        {"truecolor", "xterm-256color", nullptr, nullptr, ColourDepth::true_colour},
        {"24BIT", "xterm", nullptr, nullptr, ColourDepth::true_colour},
        {nullptr, "xterm-256color", nullptr, nullptr, ColourDepth::palette_256},
        {"truecolor", "xterm", "1234.pts-0.host", nullptr, ColourDepth::palette_256},  // inside GNU screen
        {"truecolor", "screen.xterm-256color", nullptr, nullptr, ColourDepth::palette_256},
        {"truecolor", "screen-256color", nullptr, "/tmp/tmux-0/default,1,0", ColourDepth::true_colour},  // tmux
        {"truecolor", "tmux-256color", "1234.pts-0.host", "/tmp/tmux-0/default,1,0", ColourDepth::palette_256},
    };
    for (const Case& c : colour_cases) {
        TerminalEnvironment env;
        env.colorterm = c.colorterm;
        env.term = c.term;
        env.sty = c.sty;
        env.tmux = c.tmux;
        EXPECT_EQ(terminal_colour_depth(env), c.depth) << c.term << " " << (c.sty ? "STY " : "") << (c.tmux ? "TMUX" : "");
    }
    struct Locale {
        const char *lc_all, *lc_ctype, *lang;
        bool utf8;
    };
    // The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides alone. So "C" in
    // LC_ALL beats a UTF-8 LANG, while an empty LC_ALL passes the choice to LC_CTYPE.
    const Locale locale_cases[] = {
        {nullptr, nullptr, "C.UTF-8", true},   {nullptr, nullptr, "en_GB.utf8", true},
        {nullptr, nullptr, "C", false},        {nullptr, nullptr, nullptr, false},
        {"C", nullptr, "en_US.UTF-8", false},  {"", "de_DE.UTF-8", "C", true},
        {nullptr, "POSIX", "C.UTF-8", false},  {nullptr, nullptr, "fr_FR.ISO-8859-1", false},
    };
    for (const Locale& c : locale_cases) {
        TerminalEnvironment env;
        env.lc_all = c.lc_all;
        env.lc_ctype = c.lc_ctype;
        env.lang = c.lang;
        EXPECT_EQ(terminal_speaks_utf8(env), c.utf8) << (c.lang ? c.lang : "-");
    }
}

TEST_F(TerminalOverLinks, UnderGnuScreenNo24BitColourIsSent)
{
    AnsweringTerminal terminal;
    terminal.start(temp.path, {"COLORTERM=truecolor", "STY=4242.pts-3.host", "TERM=screen.xterm-256color",
                               "SKYROAM_FRAMES=" + frames});
    terminal.fly();
    // The Right arrow turns the view, so that changed cells are drawn as well as the first
    // picture.
    terminal.type("\x1b[C");
    terminal.pump(600ms);
    terminal.type("\x1b");
    EXPECT_EQ(terminal.finish(), 0);
    EXPECT_NE(terminal.seen.find("48;5;"), std::string::npos) << "the 256-colour palette";
    // The shorter text matches both 38;2; and 48;2;, the foreground and background forms.
    EXPECT_EQ(terminal.seen.find("8;2;"), std::string::npos) << "24-bit colour under screen";
}

TEST_F(TerminalOverLinks, AnsweringOnlyTheCursorQueryPacesTheFrames)
{
    AnsweringTerminal terminal;  // st: no answer to ESC[5n
    terminal.answers_status = false;
    terminal.round_trip = 200ms;
    terminal.start(temp.path, {"SKYROAM_HZ=50", "SKYROAM_FRAMES=" + frames});
    terminal.fly();
    terminal.type("\x1b[C\x1b[C\x1b[C");  // turning: every frame changes
    // More than two round trips, so the viewer has settled on the cursor query before the counts
    // are taken.
    terminal.pump(500ms);
    int status_before = terminal.status_queries, position_before = terminal.position_queries;
    size_t frames_before = test::read_frames(frames).size();
    terminal.pump(2000ms);
    // One position query is taken as one frame drawn, whereas the files in the frames folder count
    // passes, drawn or not.
    int drawn = terminal.position_queries - position_before;
    size_t passes = test::read_frames(frames).size() - frames_before;
    EXPECT_EQ(terminal.status_queries, status_before) << "the status query is no longer sent";
    // Two frames on the way per round trip of 0.2 s: about 20 in 2 s, while
    // the passes keep their 50 a second.
    EXPECT_GE(drawn, 8);
    // The bounds lie widely around the expected 20, and the 70 passes below the ideal 100, to
    // allow for a busy machine.
    EXPECT_LE(drawn, 30);
    EXPECT_GT(passes, 70u);
    terminal.type("\x1b");
    EXPECT_EQ(terminal.finish(), 0);
    EXPECT_EQ(terminal.input_left(), 0) << "answers left for the shell";
}

TEST_F(TerminalOverLinks, CtrlCAndHangUpOverALongLinkLeaveNoAnswerInTheInput)
{
    struct Ending {
        const char* name;
        bool answers_status;
        int status;
    };
    for (const Ending& ending : {Ending{"ctrl-c", true, 128 + SIGINT}, Ending{"hang-up", true, 128 + SIGHUP},
                                 Ending{"hang-up, st", false, 128 + SIGHUP}}) {
        SCOPED_TRACE(ending.name);
        AnsweringTerminal terminal;
        terminal.answers_status = ending.answers_status;
        terminal.round_trip = 700ms;
        terminal.start(temp.path, {"SKYROAM_HZ=0"});  // unpaced: a query is nearly always out
        terminal.fly();
        terminal.type("\x1b[C");
        // Over three round trips, time enough for the viewer to find out which query is answered
        // before it is ended.
        terminal.pump(2500ms);
        // Ctrl+C comes as a typed byte through the terminal, the hang-up as a signal straight to
        // the process.
        if (std::string(ending.name) == "ctrl-c")
            terminal.type("\x03");
        else
            kill(terminal.pid, SIGHUP);
        EXPECT_EQ(terminal.finish(), ending.status);
        // finish() has pumped for a full second after the exit, longer than the 700 ms link, so an
        // answer still under way would have arrived by now.
        EXPECT_EQ(terminal.input_left(), 0) << "answers left for the shell";
    }
}

TEST_F(TerminalOverLinks, WithoutUtf8TheFlightIsDrawnInWholeCells)
{
    AnsweringTerminal terminal;
    terminal.start(temp.path, {"LANG=C", "COLORTERM=truecolor"});
    // The steps of fly() are written out here to check the notice before the flight begins.
    ASSERT_TRUE(terminal.pump(10s, "Press any key")) << terminal.seen;
    EXPECT_NE(terminal.seen.find("the character set is not UTF-8 (the locale is C)"), std::string::npos);
    terminal.type(" ");
    ASSERT_TRUE(terminal.pump(10s, "\x1b[?1003h"));
    terminal.type("\x1b[C");
    terminal.pump(500ms);
    terminal.type("\x1b");
    EXPECT_EQ(terminal.finish(), 0);
    // Colours are looked for from here on, so that those of the text screens before the flight
    // don't count.
    size_t flight = terminal.seen.find("\x1b[?1003h");
    EXPECT_NE(terminal.seen.find("48;2;", flight), std::string::npos) << "the picture in coloured blanks";
    // This covers the whole run, text screens included. A half block takes three bytes in UTF-8,
    // all of them 0x80 or above, so a single one would fail here.
    for (size_t i = 0; i < terminal.seen.size(); i++)
        ASSERT_LT(static_cast<unsigned char>(terminal.seen[i]), 0x80) << "a byte beyond ASCII at " << i;
}

}  // namespace
