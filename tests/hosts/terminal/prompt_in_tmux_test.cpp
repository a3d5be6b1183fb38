// The terminal host's dialogue in tmux: a failure line waits for a key and
// reaches standard error, a name from the command line is typed at the
// prompt, names beyond ASCII are listed in the code page and open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "terminal_support.h"

namespace {

using namespace terminal_test;

// Starts the viewer afresh in the same folder.
class TerminalPromptInTmux : public TerminalInTmux {
protected:
    // A server of its own for each run: one that is still going away could
    // take a new one's socket with it.
    void restart(const std::string& environment, const std::string& arguments = "")
    {
        tmux("kill-server");
        server = dir + "/tmux-" + std::to_string(++runs) + ".socket";
        for (const char* f : {"/before", "/after", "/status", "/err"})
            std::remove((dir + f).c_str());
        start(100, 30, environment, arguments);
    }
    int runs = 0;

    // From the help screen: a few frames of the flight, ESC, and the model on them.
    void expect_flight_of_the_model()
    {
        keys("q");
        for (auto end = std::chrono::steady_clock::now() + 15s;
             test::read_frames(frames).size() < 3 && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(30ms);
        keys("Escape");
        ASSERT_EQ(wait_for_exit(), 0);
        std::vector<std::string> shown = test::read_frames(frames);
        ASSERT_FALSE(shown.empty());
        EXPECT_GT(test::lit_pixels(shown.back()), 1000u) << "the model was loaded";
    }
};

TEST_F(TerminalPromptInTmux, AFailureLineWaitsForAKeyAndReachesStandardError)
{
    test::write_file(dir + "/short.v10", walls_scene().substr(0, 9));
    ASSERT_EQ(mkfifo((dir + "/pipe.v10").c_str(), 0600), 0);
    struct Case {
        const char* typed;
        const char* line;        // on the screen, above the pause
        const char* error;       // on standard error
        bool error_to_file;      // standard error a file, or the terminal itself
    };
    const Case cases[] = {
        {"cty.v10", "Cannot open input file.\ncty.v10: No such file or directory",
         "skyroam: Cannot open input file. cty.v10: No such file or directory\n", true},
        {"short.v10", "Bad V10 file: it ends inside vertex 1 (byte 8), but it announces 12 vertices.",
         "skyroam: Bad V10 file: it ends inside vertex 1 (byte 8), but it announces 12 vertices.\n", true},
        {"pipe.v10", "pipe.v10: Not a regular file: it is a FIFO.",
         "skyroam: Cannot open input file. pipe.v10: Not a regular file: it is a FIFO.\n", true},
        // On the terminal the line waits until the terminal is given back.
        {"cty.v10", "cty.v10: No such file or directory",
         "skyroam: Cannot open input file. cty.v10: No such file or directory\n", false},
    };
    for (const Case& c : cases) {
        restart(c.error_to_file ? "2>err" : "");
        ASSERT_TRUE(wait_for("Enter filename (filename.V10) :")) << screen();
        keys(std::string("-l ") + c.typed);
        keys("Enter");
        std::string pause = std::string(c.line) + "\nPress any key to continue . . .";
        ASSERT_TRUE(wait_for(pause)) << c.typed << ": " << screen();
        std::this_thread::sleep_for(200ms);
        EXPECT_NE(screen().find(pause), std::string::npos) << "it waits: " << screen();
        keys("a");
        ASSERT_TRUE(wait_for("HELP SCREEN")) << screen();
        // The terminal's own keys follow the help screen's lines.
        ASSERT_TRUE(wait_for("ESC = quit\n\nSpace = brake: the camera stops at once\n")) << screen();
        EXPECT_NE(screen().find("Ctrl+F5 = screenshot"), std::string::npos) << screen();
        keys("b");
        keys("Escape");
        ASSERT_EQ(wait_for_exit(), 3) << c.typed << ": nothing was loaded";
        if (c.error_to_file)
            EXPECT_EQ(test::read_file(dir + "/err"), c.error) << c.typed;
        else
            EXPECT_NE(screen().find(std::string(c.error, std::strlen(c.error) - 1)), std::string::npos)
                << "after the run, in the shell: " << screen();
    }
}

TEST_F(TerminalPromptInTmux, ANameFromTheCommandLineIsTypedAtThePrompt)
{
    restart("SKYROAM_HZ=30", "scene.v10");
    ASSERT_TRUE(wait_for("HELP SCREEN")) << screen();
    expect_flight_of_the_model();

    // The dialogue as it was: the listing, the prompt, the name typed, Enter
    // (seen here where a name that does not open stops it).
    restart("", "cty.v10");
    ASSERT_TRUE(wait_for("Press any key to continue . . .")) << screen();
    std::string s = screen();
    EXPECT_NE(s.find("scene.v10\n         1 file(s)\n\nEnter filename (filename.V10) : cty.v10\n\n\nCannot open"),
              std::string::npos)
        << s;
    keys("a");
    keys("b");
    keys("Escape");
    EXPECT_EQ(wait_for_exit(), 3);
}

TEST_F(TerminalPromptInTmux, NamesBeyondAsciiAreListedInTheCodePageAndOpen)
{
    test::write_file(dir + "/caf\xc3\xa9.v10", walls_scene());
    test::write_file(dir + "/\xe6\x97\xa5\xe6\x9c\xac.v10", walls_scene());
    test::write_file(dir + "/esc\x1b[2J.v10", walls_scene());
    restart("SKYROAM_HZ=30");
    ASSERT_TRUE(wait_for("Enter filename (filename.V10) :")) << screen();
    std::string s = screen();
    EXPECT_NE(s.find("caf\xc3\xa9.v10"), std::string::npos) << s;
    EXPECT_NE(s.find("\xe2\x96\xa0\xe2\x96\xa0.v10"), std::string::npos) << "a stand-in each: " << s;
    EXPECT_NE(s.find("esc\xe2\x96\xa0[2J.v10"), std::string::npos) << s;
    keys("-l caf\xc3\xa9.v10");
    ASSERT_TRUE(wait_for(": caf\xc3\xa9.v10")) << screen();
    keys("Enter");
    ASSERT_TRUE(wait_for("HELP SCREEN")) << screen();
    expect_flight_of_the_model();
}

}  // namespace
