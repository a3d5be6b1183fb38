// The headless host on streams it cannot hold whole: replays read as they
// are played (pipes checked line by line, regular files checked first in
// one pass), endless input at the prompt, a standard output that is full,
// and frames that cannot be written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string TRIANGLE = test::v10_bytes({{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{{0, 2, 1}, 2}});

// The headless viewer through bash, guarded by timeout: the settings go
// before it, the redirections after; "tri.v10" is typed at the prompt
// unless they feed standard input themselves.
test::RunResult viewer_through_shell(const std::string& dir, const std::string& settings,
                                     const std::string& redirections = "")
{
    std::string line = "SKYROAM_HOST=headless " + settings + " exec timeout 60 " + SKYROAM_BINARY + " " + redirections;
    return test::run({"/bin/bash", "-c", line}, dir, {}, "tri.v10\n");
}

// Peak memory of a run of the viewer in kilobytes, from the kernel's count.
long peak_kilobytes(const std::string& dir, const std::string& replay_word)
{
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        std::string line = "echo tri.v10 | SKYROAM_HOST=headless SKYROAM_REPLAY=" + replay_word + " exec " + SKYROAM_BINARY;
        execl("/bin/bash", "bash", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << replay_word;
    return usage.ru_maxrss;
}

class HeadlessStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::unset_host_settings();
        dir = test::make_temp_dir();
        frames = dir + "/frames";
        fs::create_directory(frames);
        test::write_file(dir + "/tri.v10", TRIANGLE);
    }
    size_t frame_files() const
    {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(frames)) {
            (void)entry;
            n++;
        }
        return n;
    }
    std::string dir, frames;
};

TEST_F(HeadlessStreams, APipedReplayIsCheckedAsItPlays)
{
    std::string replay = "13 0 0\n";
    for (int i = 0; i < 5; i++)
        replay += "- 1 0\n";
    test::write_file(dir + "/bad.replay", replay + "- x 0\n- 0 0\n");
    // A regular file is refused before anything runs; the same lines from
    // a pipe play up to the bad one, which ends the run.
    test::RunResult whole = viewer_through_shell(dir, "SKYROAM_REPLAY=bad.replay SKYROAM_FRAMES=frames");
    EXPECT_EQ(whole.status, 2);
    EXPECT_EQ(whole.out, "");
    EXPECT_EQ(frame_files(), 0u);
    test::RunResult piped = viewer_through_shell(dir, "SKYROAM_REPLAY=<(cat bad.replay) SKYROAM_FRAMES=frames");
    EXPECT_EQ(piped.status, 2);
    EXPECT_NE(piped.err.find(": line 7: horizontal motion 'x' is not a whole number"), std::string::npos) << piped.err;
    EXPECT_EQ(frame_files(), 6u);  // the first frame, then one a pass

    // Bytes without a line end, such as /dev/zero gives (here 100 MB of
    // them, so that a fault cannot eat the machine): the line limit ends them.
    test::RunResult endless = viewer_through_shell(dir, "SKYROAM_REPLAY=<(head -c 100000000 /dev/zero)");
    EXPECT_EQ(endless.status, 2);
    EXPECT_NE(endless.err.find(": line 1: longer than 16384 bytes"), std::string::npos) << endless.err;
}

TEST_F(HeadlessStreams, LongReplaysTakeNoMoreMemoryThanShortOnes)
{
    // ESC at once, then a long tail that a regular file's check reads
    // through and a pipe never reaches.
    std::string head = "13 0 0\n27 0 0\n", tail;
    for (int i = 0; i < 100000; i++)
        tail += "1,2,3 -100000 100000 # a slice that is never played\n";
    test::write_file(dir + "/short.replay", head);
    test::write_file(dir + "/long.replay", head + tail + tail + tail + tail);
    long short_run = peak_kilobytes(dir, "short.replay");
    long long_run = peak_kilobytes(dir, "long.replay");
    long piped_run = peak_kilobytes(dir, "<(cat long.replay)");
    constexpr long SLACK_KILOBYTES = 8 * 1024;  // the file is 20 MB
    EXPECT_LT(long_run, short_run + SLACK_KILOBYTES);
    EXPECT_LT(piped_run, short_run + SLACK_KILOBYTES);
}

TEST_F(HeadlessStreams, EndlessInputAtThePromptNamesNoFile)
{
    test::RunResult r = viewer_through_shell(dir, "", "< /dev/zero");
    EXPECT_EQ(r.status, 3) << r.err;  // nothing was loaded
    // The line read (nothing of a name) is echoed with its line end.
    EXPECT_NE(r.out.find("\nEnter filename (filename.V10) : \n\n\nCannot open input file.\n"), std::string::npos);
}

TEST_F(HeadlessStreams, AFullStandardOutputFailsTheRun)
{
    test::RunResult r = viewer_through_shell(dir, "", "> /dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write the console to standard output: No space left on device"), std::string::npos)
        << r.err;
}

TEST_F(HeadlessStreams, AFrameThatCannotBeWrittenLeavesNoPart)
{
    // A file size limit below any frame's size stands in for a full disk.
    test::RunResult r = viewer_through_shell(dir, "SKYROAM_FRAMES=frames", "> /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    fs::remove_all(frames);
    fs::create_directory(frames);
    // The limit is the viewer's alone: its messages go out through a pipe.
    r = test::run({"/bin/bash", "-c",
                   "{ trap '' XFSZ; ulimit -f 0; SKYROAM_HOST=headless SKYROAM_FRAMES=frames exec " +
                       std::string(SKYROAM_BINARY) + " > /dev/null; } 2>&1 | cat >&2; exit ${PIPESTATUS[0]}"},
                  dir, {}, "tri.v10\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("frame-000000.png.part: File too large"), std::string::npos) << r.err;
    EXPECT_EQ(frame_files(), 0u);
}

}  // namespace
