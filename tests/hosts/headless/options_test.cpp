// The headless host started with its options as a value: the PC's current
// folder, the console shown nowhere, the typed lines and the frames handed
// to hooks; everything the options changed is given back at the end.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/viewer.h"
#include "hosts/headless/host.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "platform/text_screen_rows.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string TRIANGLE = test::v10_bytes({{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{{0, 2, 1}, 2}});

// What the hooks saw; reset by each test.
int lines_read;
int frames_shown;

size_t type_triangle(char* buffer, size_t size)
{
    lines_read++;
    std::snprintf(buffer, size, "%s", "TRI.V10");
    return 7;
}

void count_frame() { frames_shown++; }

class HeadlessOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stop_host();
        test::unset_host_settings();
        lines_read = frames_shown = 0;
        dir = test::make_temp_dir();
        test::write_file(dir + "/tri.v10", TRIANGLE);
        test::write_file(dir + "/other.v10", TRIANGLE);
        test::write_file(dir + "/flight.replay", "13 0 0\n- 0 0\n27 0 0\n");
        fs::create_directory(dir + "/frames");
    }
    void TearDown() override
    {
        stop_host();
        fs::remove_all(dir);
    }
    std::string dir;
};

TEST_F(HeadlessOptionsTest, TheListingAndTheTypedNameAreTheFoldersGiven)
{
    HeadlessOptions options;
    options.folder = dir;
    options.console = false;
    ASSERT_EQ(start_headless_host(options), 0);
    EXPECT_EQ(pc_host->console_written, nullptr);

    pc_set_video_mode(VIDEO_MODE_TEXT);
    ASSERT_EQ(pc_run_command("dir *.v10 /w/p"), 0);
    char* real = realpath(dir.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(screen_row(1), std::string(" Directory of ") + real);
    std::free(real);
    EXPECT_EQ(screen_row(3), "other.v10       tri.v10");

    char path[PATH_MAX];
    ASSERT_TRUE(pc_find_file("TRI.V10 ", path, sizeof path));
    EXPECT_EQ(std::string(path), dir + "/tri.v10");
    ASSERT_TRUE(pc_find_file("/dev/null", path, sizeof path));
    EXPECT_EQ(std::string(path), "/dev/null");  // a whole path stays as it is

    EXPECT_EQ(stop_host(), 0);
    EXPECT_EQ(pc_current_folder, "");
}

TEST_F(HeadlessOptionsTest, AFlightPlaysTheReplayIntoTheHooksAndTheFrameFolder)
{
    HeadlessOptions options;
    options.replay = dir + "/flight.replay";
    options.frames = dir + "/frames";
    options.folder = dir;
    options.console = false;
    options.read_line = type_triangle;
    options.frame_shown = count_frame;
    ASSERT_EQ(start_headless_host(options), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(skyroam_main(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no console anywhere
    EXPECT_EQ(stop_host(), 0);

    EXPECT_EQ(lines_read, 1);
    // The first frame, then a pass for "- 0 0" and the pass that reads ESC,
    // each written as a frame file and handed to the hook after it.
    EXPECT_EQ(frames_shown, 3);
    EXPECT_EQ(test::read_frames(dir + "/frames").size(), 3u);
    std::vector<std::string> frames = test::read_frames(dir + "/frames");
    EXPECT_GT(test::lit_pixels(frames.back()), 0u);  // the triangle was found and drawn
}

TEST_F(HeadlessOptionsTest, ABadReplayOrFramesFolderRefusesTheStart)
{
    test::write_file(dir + "/bad.replay", "13 0 0\nnot a slice\n");
    struct Case {
        std::string replay, frames, message;
    };
    const Case cases[] = {
        {dir + "/bad.replay", "", dir + "/bad.replay: line 2"},
        {dir + "/missing.replay", "", "cannot read the replay file " + dir + "/missing.replay"},
        {"", dir + "/no-such-folder", "cannot write frames into " + dir + "/no-such-folder"},
    };
    for (const Case& c : cases) {
        HeadlessOptions options;
        options.replay = c.replay;
        options.frames = c.frames;
        testing::internal::CaptureStderr();
        EXPECT_EQ(start_headless_host(options), 2) << c.message;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(pc_host, nullptr);
    }
}

}  // namespace
