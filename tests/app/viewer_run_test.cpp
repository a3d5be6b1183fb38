// Whole runs of the headless viewer: the console transcript, the key rules
// of the frame loop, the frames written, and the start-up errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "app/viewer.h"
#include "media/png.h"
#include "scene/v10.h"
#include "test_support.h"

namespace {

using test::run_headless;

// A triangle facing the start camera (its front is toward +y).
const std::string TRIANGLE = test::v10_bytes({{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{{0, 2, 1}, 2}});

// Joins the pieces of BANNER_TEXTS with nothing between them. The result must match the start of
// standard output byte for byte, and the paging test subtracts its line ends to count the
// listing's lines alone.
std::string banner()
{
    std::string text;
    for (const char* t : BANNER_TEXTS)
        text += t;
    return text;
}

// Joined like banner(), for tests that compare the whole output up to its end. Tests that only
// need to know how often the help came up count "HELP SCREEN" instead.
std::string help()
{
    std::string text;
    for (const char* t : HELP_TEXTS)
        text += t;
    return text;
}

// The search resumes one character after the start of the last match, so overlapping matches count
// too: "aa" is found twice in "aaa".
size_t count(const std::string& haystack, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        n++;
    return n;
}

// GoogleTest builds a new fixture object for each test, so files one test adds do not show up in
// another test's listing.
class ViewerRun : public ::testing::Test {
protected:
    // The two references below bind to members of this object, so it must stay declared before
    // them and live as long as they do.
    const test::RunFolder folder = test::make_run_folder("tri.v10", TRIANGLE);
    const std::string& dir = folder.dir;
    const std::string& frames = folder.frames;
};

TEST_F(ViewerRun, TranscriptListsModelFilesAndShowsHelp)
{
    // Only names with the extension, in either letter case, may be listed: notes.txt has another
    // one and "v10" has no dot. b.v10 is made before A.V10, so the expected order A, b, tri is not
    // the order of creation.
    test::write_file(dir + "/b.v10", TRIANGLE);
    test::write_file(dir + "/A.V10", TRIANGLE);
    test::write_file(dir + "/notes.txt", "x");
    test::write_file(dir + "/v10", "x");
    // A folder with a matching name. The expected total of 3 files shows that it is neither listed
    // nor counted.
    mkdir((dir + "/folder.v10").c_str(), 0700);
    auto r = run_headless(dir, "tri.v10", "", "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string listing = "\n Directory of " + dir + "\n\n" + "A.V10           b.v10           tri.v10\n" +
                          "         3 file(s)\n";
    // The line read from standard input is echoed, with its line end.
    EXPECT_EQ(r.out, banner() + listing + "\nEnter filename (filename.V10) : tri.v10\n" + help());
}

// text, count times over.
std::string repeat(const std::string& text, int count)
{
    // std::string(n, c) can repeat a single byte only. An accented letter takes two bytes in
    // UTF-8, so 70 of them make 140 bytes, while the expected line keeps 60 whole letters.
    std::string out;
    for (int i = 0; i < count; i++)
        out += text;
    return out;
}

// Each case must get past the name prompt, print its own failure line, pause for a key, show the
// help and then run with nothing to draw. The output after the echo is compared whole, so an extra
// line anywhere fails the test.
TEST_F(ViewerRun, FailureLinesWaitForAKeyThenTheEmptyViewer)
{
    test::write_file(dir + "/bad.v10", test::words({1, 0, 0, 0}));  // one vertex, then no polygon count
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. If it
    // could not be made, the case would meet a missing file instead, hence the ASSERT.
    ASSERT_EQ(mkfifo((dir + "/pipe.v10").c_str(), 0600), 0);
    const std::string cannot_open = "\n\nCannot open input file.\n";
    struct Case {
        std::string typed, line;
    };
    // The open-failure line is followed by the name and the reason.
    const Case cases[] = {
        {"missing.v10", cannot_open + "missing.v10: No such file or directory\n"},
        {"", cannot_open + "(no name): No such file or directory\n"},
        {"bad.v10", "\n\nBad V10 file: it ends before the polygon count (byte 8).\n"},
        {std::string(5000, 'x'), cannot_open + std::string(60, 'x') + "...: File name too long\n"},  // longer than any path
        // Beyond ASCII the name reads as the prompt echoed it, and is cut
        // between characters, not bytes.
        {"Z\u00fcrich.v10", cannot_open + "Z\u00fcrich.v10: No such file or directory\n"},
        {repeat("\u00e9", 70), cannot_open + repeat("\u00e9", 60) + "...: No such file or directory\n"},
        {"frames", cannot_open + "frames: Not a regular file: it is a folder.\n"},
        {"pipe.v10", cannot_open + "pipe.v10: Not a regular file: it is a FIFO.\n"},  // never opened in a way that waits
        {"/dev/null", cannot_open + "/dev/null: Not a regular file: it is a character device.\n"},
    };
    const std::string pause = "Press any key to continue . . .\n";
    for (const Case& c : cases) {
        // Key 65 ends the pause and 66 dismisses the help screen. The "-" line is a pass without a
        // key, and the replay's end then brings ESC.
        test::write_file(dir + "/.replay", "65 0 0\n66 0 0\n- 0 0\n");
        // timeout ends a run that hangs after 20 seconds and exits with 124, so waiting on the
        // pipe fails the status check below instead of stalling the tests.
        auto r = test::run({"/usr/bin/timeout", "20", SKYROAM_BINARY}, dir,
                           {"SKYROAM_HOST=headless", "SKYROAM_REPLAY=.replay", "SKYROAM_FRAMES=frames"}, c.typed + "\n");
        EXPECT_EQ(r.status, 3) << c.typed.substr(0, 20);  // nothing was loaded
        EXPECT_EQ(r.err, "");
        std::string prompt = "\nEnter filename (filename.V10) : ";
        size_t at = r.out.find(prompt);
        // Must stop here when the prompt is absent: npos plus the prompt's length would wrap round
        // and cut the output at a meaningless place.
        ASSERT_NE(at, std::string::npos);
        // The name echoed (as far as the line input keeps it), the line, then
        // the pause takes the first key and the help screen the second.
        std::string after = r.out.substr(at + prompt.size()), rest = c.line + pause + help();
        // The echo ends at the first line end. Only as much of the typed name as was echoed is
        // compared, since the 5000-character name may be kept in part; for the empty name both
        // sides are empty.
        size_t echoed = after.find('\n');
        EXPECT_EQ(after.substr(0, echoed), c.typed.substr(0, echoed)) << c.typed.substr(0, 20);
        EXPECT_EQ(after.substr(echoed + 1), rest) << c.typed.substr(0, 20);
        auto shown = test::read_frames(frames);
        ASSERT_EQ(shown.size(), 3u);  // first frame, the "-" pass, the ESC pass
        for (const std::string& f : shown)
            EXPECT_EQ(test::lit_pixels(f), 0u);
    }
}

TEST_F(ViewerRun, NamesAsDosTakesThem)
{
    struct Case {
        const char* typed;
        bool opens;
    };
    const Case cases[] = {
        {"tri.v10", true},
        {"TRI.V10", true},      // letter case
        {"tri.v10   ", true},   // trailing spaces
        {"Tri.V10 ", true},
        {" tri.v10", false},    // leading spaces are part of the name
        {"tri", false},         // no extension is added
    };
    for (const Case& c : cases) {
        auto r = run_headless(dir, c.typed, "", frames);
        // Compares two truth values: the failure line must be absent exactly when the name should
        // open. The lit pixels below check the same from the picture, as a model that loaded is in
        // view in the first frame.
        EXPECT_EQ(r.out.find("Cannot open") == std::string::npos, c.opens) << "'" << c.typed << "'";
        auto shown = test::read_frames(frames);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(test::lit_pixels(shown[0]) > 0, c.opens) << "'" << c.typed << "'";
    }
}

TEST_F(ViewerRun, NamesBeyondAsciiAreShownInTheCodePageAndOpen)
{
    // The names cover one sign that can be shown and several that cannot. Each of the latter must
    // come out as one square per character, not per byte: the two CJK signs are six bytes but give
    // two squares.
    test::write_file(dir + "/caf\xc3\xa9.v10", TRIANGLE);            // e acute: in the code page
    test::write_file(dir + "/\xe6\x97\xa5\xe6\x9c\xac.v10", TRIANGLE);  // two CJK signs: not
    test::write_file(dir + "/esc\x1b[2J.v10", TRIANGLE);              // control characters
    test::write_file(dir + "/line\nend.v10", TRIANGLE);
    test::write_file(dir + "/latin\xe9.v10", TRIANGLE);               // not UTF-8
    auto r = run_headless(dir, "caf\xc3\xa9.v10", "", frames);
    EXPECT_NE(r.out.find("caf\xc3\xa9.v10"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\xe2\x96\xa0\xe2\x96\xa0.v10"), std::string::npos) << "a stand-in each: " << r.out;
    EXPECT_NE(r.out.find("esc\xe2\x96\xa0[2J.v10"), std::string::npos) << r.out;
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // gap, the "e" of "end" would join \xa0.
    EXPECT_NE(r.out.find("line\xe2\x96\xa0" "end.v10"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("latin\xe2\x96\xa0.v10"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no control character reaches standard output";
    EXPECT_EQ(r.out.find("Cannot open"), std::string::npos);
    auto shown = test::read_frames(frames);
    ASSERT_FALSE(shown.empty());
    EXPECT_GT(test::lit_pixels(shown[0]), 0u);
}

TEST_F(ViewerRun, ArgumentsTypeTheNameOrAreRefused)
{
    test::write_file(dir + "/-dash.v10", TRIANGLE);
    struct Case {
        std::vector<std::string> args;
        // 0 is a normal run, 3 a run in which no model was loaded, and 2 a refused command line.
        int status;
        // An empty text is found in any output, so for the refused cases the real check is the one
        // for empty output in the loop.
        std::string out_has;  // in standard output
        bool lit;             // the model was loaded
    };
    const std::string typed = "\nEnter filename (filename.V10) : ";
    // "--" ends the options, so "-dash.v10" after it is a name, while "-x" alone is refused as an
    // option.
    const Case cases[] = {
        // Typed at the prompt; standard input is not read for the name.
        {{"tri.v10"}, 0, typed + "tri.v10\nHELP SCREEN", true},
        {{"TRI.V10 "}, 0, typed + "TRI.V10 \nHELP SCREEN", true},
        {{"missing.v10"}, 3, typed + "missing.v10\n\n\nCannot open input file.\nmissing.v10: No such file or directory\nPress any key", false},
        {{"--", "-dash.v10"}, 0, typed + "-dash.v10\nHELP SCREEN", true},
        {{"--version"}, 0, "skyroam " PROJECT_VERSION, false},
        {{"-x"}, 2, "", false},
        {{"--colour"}, 2, "", false},
        {{"tri.v10", "other.v10"}, 2, "", false},
    };
    for (const Case& c : cases) {
        // c must be a reference into cases for this subtraction to give its index. A folder for
        // each case keeps one run's frames out of the next one's check.
        std::string folder = dir + "/f" + std::to_string(&c - cases);
        mkdir(folder.c_str(), 0700);
        std::vector<std::string> argv{SKYROAM_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Standard input holds a name that no case passes as an argument, so finding it in the
        // output would mean the prompt had read it.
        auto r = test::run(argv, dir, {"SKYROAM_HOST=headless", "SKYROAM_FRAMES=" + folder}, "stdin.v10\n");
        std::string name = c.args.back();
        EXPECT_EQ(r.status, c.status) << name << ": " << r.err;
        EXPECT_NE(r.out.find(c.out_has), std::string::npos) << name << ": " << r.out;
        EXPECT_EQ(r.out.find("stdin.v10"), std::string::npos) << name;
        if (c.status == 2) {
            EXPECT_EQ(r.out, "") << name;
            // One line that says what is wrong, and where to look.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << name << ": " << r.err;
            EXPECT_TRUE(r.err.starts_with("skyroam: ")) << name << ": " << r.err;
            EXPECT_TRUE(r.err.ends_with("\nTry 'skyroam --help'.\n")) << name << ": " << r.err;
        }
        auto shown = test::read_frames(folder);
        // Runs that stop early may leave no frame at all, so the emptiness test must come before
        // shown[0].
        EXPECT_EQ(!shown.empty() && test::lit_pixels(shown[0]) > 0, c.lit) << name;
    }
}

TEST_F(ViewerRun, NoListingLineWhenTheFolderIsEmptyOfModels)
{
    // The fixture's own folder already holds tri.v10, so a fresh one is needed. The name typed
    // opens nothing; only the listing matters here.
    std::string empty = test::make_temp_dir();
    auto r = run_headless(empty, "x", "", "");
    EXPECT_NE(r.out.find(" Directory of " + empty + "\n\n         0 file(s)\n"), std::string::npos) << r.out;
}

TEST_F(ViewerRun, ListingPausesAfterEachFullScreen)
{
    std::string many = test::make_temp_dir();
    // Starting at 1000 gives every name four digits and so the same width. 240 names on 48 lines
    // is five to a line.
    for (int i = 0; i < 240; i++)
        test::write_file(many + "/m" + std::to_string(1000 + i) + ".v10", TRIANGLE);
    // 3 heading lines, 48 lines of names, the closing line: two pauses, each taking a key.
    auto r = run_headless(many, "m1000.v10", "65 0 0\n66 0 0\n13 0 0\n", "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count(r.out, "Press any key to continue . . .\n"), 2u);
    // 240 names listed and one echoed. The search minds letter case, so the ".V10" in the prompt
    // is not counted.
    EXPECT_EQ(count(r.out, ".v10"), 241u);  // and the name echoed
    size_t first_pause = r.out.find("Press any key");
    // Line ends before the first pause, less the banner's: the listing stops after 23 lines. Its
    // 52 lines hold two such screens but not a third.
    EXPECT_EQ(count(r.out.substr(0, first_pause), "\n") - count(banner(), "\n"), 23u);
    EXPECT_EQ(count(r.out, "HELP SCREEN"), 1u);
}

TEST_F(ViewerRun, LongFileNamesAreKeptWhole)
{
    // 124 characters, well past the 60 at which a failure line cuts a name, so a cut made for
    // display must not reach the name that is opened.
    std::string name = std::string(120, 'n') + ".v10";
    test::write_file(dir + "/" + name, TRIANGLE);
    auto r = run_headless(dir, name, "", frames);
    EXPECT_EQ(r.out.find("Cannot open"), std::string::npos);
    auto shown = test::read_frames(frames);
    ASSERT_FALSE(shown.empty());
    EXPECT_GT(test::lit_pixels(shown[0]), 0u);
}

struct KeyCase {
    const char* name;
    const char* replay;     // the first line dismisses the help screen
    size_t frames;          // frames shown in the whole run
    size_t helps;           // help screens shown in the whole run
};

TEST_F(ViewerRun, KeyRulesOfTheFrameLoop)
{
    // Frames are the first one, one for each pass that is not spent dismissing a help screen, and
    // the ESC pass. For "65,63,66,27" after the dismissal: first frame, 65, 63 (whose help takes
    // 66), then 27, which makes 4.
    const KeyCase cases[] = {
        {"no keys: ESC once the replay ends", "13 0 0\n", 2, 1},
        {"other keys are consumed and ignored", "13 0 0\n65 0 0\n32,9 0 0\n", 5, 1},
        {"ESC on the help screen only dismisses it", "27 0 0\n- 0 0\n", 3, 1},
        {"? shows the help again", "13 0 0\n63 0 0\n13 0 0\n", 3, 2},
        {"several keys, one per pass, in order", "13 0 0\n65,63,66,27 0 0\n", 4, 2},
        {"a two-code key: 0 ignored, then ESC", "13 0 0\n0,27 0 0\n", 3, 1},
        {"a two-code key: 0 ignored, then ?", "13 0 0\n0,63,13 0 0\n", 4, 2},
        {"comments and blank lines take no time", "# start\n13 0 0 # dismiss\n\n   \n", 2, 1},
    };
    for (const KeyCase& c : cases) {
        std::string folder = dir + "/f" + std::to_string(&c - cases);
        mkdir(folder.c_str(), 0700);
        auto r = run_headless(dir, "tri.v10", c.replay, folder);
        EXPECT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_EQ(test::read_frames(folder).size(), c.frames) << c.name;
        EXPECT_EQ(count(r.out, "HELP SCREEN"), c.helps) << c.name;
    }
}

TEST_F(ViewerRun, FramesCarryTheDacPaletteWidened)
{
    auto r = run_headless(dir, "tri.v10", "", frames);
    ASSERT_EQ(r.status, 0);
    std::string pixels, error;
    int w, h;
    uint8_t pal[256][3];
    ASSERT_TRUE(read_indexed_png(frames + "/frame-000000.png", pixels, w, h, pal, error)) << error;
    // The expected colours below widen six bits to eight by repeating the top two bits at the
    // bottom, so 0 stays 0 and 63 becomes 255: 59 gives 236 + 3 = 239, and 50 gives 200 + 3 = 203.
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(pal[0][0], 0);
    EXPECT_EQ(pal[16][0], (59 << 2) | (59 >> 4));  // 3B widened
    EXPECT_EQ(pal[9][2], 255);                       // 3F widened
    EXPECT_EQ(pal[255][1], (50 << 2) | (50 >> 4));
}

TEST_F(ViewerRun, StartUpErrorsStopBeforeAnythingRuns)
{
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::string message;
    };
    test::write_file(dir + "/bad.replay", "13 0 0\n\n65 x 0\n");
    test::write_file(dir + "/bad2.replay", "256 0 0\n");
    test::write_file(dir + "/bad3.replay", "1,,2 0 0\n");
    test::write_file(dir + "/bad4.replay", "- 0\n");
    test::write_file(dir + "/bad5.replay", "- \x1b[2J 0\n");
    // One below the smallest 32-bit integer.
    test::write_file(dir + "/bad6.replay", "- 0 -2147483649\n");
    std::string long_good;
    for (int i = 0; i < 100000; i++)
        long_good += "- 1 -1\n";
    test::write_file(dir + "/bad7.replay", long_good + "- 1 one\n");
    // "- 0 0 #" is 7 bytes, so the first line is exactly 16384 bytes and must pass, and the second
    // is 16385 and must not. The second has no line end, so the limit has to hold for an
    // unfinished last line too.
    test::write_file(dir + "/bad8.replay", "- 0 0 #" + std::string(16377, 'x') + "\n- 0 0 #" + std::string(16378, 'x'));
    const Case cases[] = {
        {"bad motion", {"SKYROAM_REPLAY=bad.replay"}, "bad.replay: line 3: horizontal motion 'x' is not a whole number"},
        {"key out of range", {"SKYROAM_REPLAY=bad2.replay"}, "bad2.replay: line 1: key code '256'"},
        {"empty key", {"SKYROAM_REPLAY=bad3.replay"}, "bad3.replay: line 1: key code ''"},
        {"two fields", {"SKYROAM_REPLAY=bad4.replay"}, "bad4.replay: line 1: expected 'KEYS H V'"},
        {"control bytes are shown escaped", {"SKYROAM_REPLAY=bad5.replay"}, "horizontal motion '\\x1B[2J' is not"},
        {"motion out of range", {"SKYROAM_REPLAY=bad6.replay"},
         "bad6.replay: line 1: vertical motion '-2147483649' is out of range (-2147483648 to 2147483647)"},
        {"a bad line late in a long file", {"SKYROAM_REPLAY=bad7.replay"},
         "bad7.replay: line 100001: vertical motion 'one' is not a whole number"},
        {"a line over the limit", {"SKYROAM_REPLAY=bad8.replay"}, "bad8.replay: line 2: longer than 16384 bytes"},
        {"missing replay", {"SKYROAM_REPLAY=nothing.replay"}, "cannot read the replay file nothing.replay"},
        {"replay folder", {"SKYROAM_REPLAY=frames"}, "cannot read the replay file frames: it is a folder"},
        {"frames not a folder", {"SKYROAM_FRAMES=tri.v10"}, "cannot write frames into tri.v10"},
        {"frames missing", {"SKYROAM_FRAMES=nowhere"}, "cannot write frames into nowhere"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> env = c.env;
        env.emplace_back("SKYROAM_HOST=headless");
        auto r = test::run({SKYROAM_BINARY}, dir, env, "tri.v10\n");
        EXPECT_EQ(r.status, 2) << c.name;
        // Not even the banner may appear: the replay and the frames folder are checked before the
        // first output.
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
    auto r = test::run({SKYROAM_BINARY}, dir, {"SKYROAM_HOST=amiga"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown SKYROAM_HOST 'amiga'"), std::string::npos) << r.err;
}

TEST_F(ViewerRun, HelpOptionDescribesTheEnvironment)
{
    // Help that was asked for goes to standard output with status 0, unlike the hint after a
    // refused argument, which goes to standard error with status 2.
    auto r = test::run({SKYROAM_BINARY, "--help"}, dir, {}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("SKYROAM_HOST"), std::string::npos);
    EXPECT_NE(r.out.find("SKYROAM_REPLAY"), std::string::npos);
}

}  // namespace
