// Recordings claim their names: two recorders in one folder, one started
// while the other runs, keep two files; a signal leaves no file behind.
#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "media/gif_decode.h"
#include "hosts/window/recording.h"
#include "platform/pc.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The DAC both recorders show: index 1 red, index 2 green, so that each
// file's colour says which recorder wrote it.
void recorders_dac(uint8_t dac[256][3])
{
    dac[1][0] = 63;
    dac[2][1] = 63;
}

// Records one flight of a few passes of one flat colour.
void record_flight(uint8_t colour)
{
    uint8_t dac[256][3] = {};
    recorders_dac(dac);
    std::string pixels(PC_DISPLAY_BYTES, static_cast<char>(colour));
    toggle_recording();
    for (int pass = 0; pass < 10; pass++)
        record_presented_frame(reinterpret_cast<const uint8_t*>(pixels.data()), dac);
    finish_recording();
}

TEST(RecordingNames, TwoRecordersInOneFolderKeepTwoFiles)
{
    fs::path folder = test::make_temp_dir(), old = fs::current_path();
    fs::current_path(folder);
    int started[2], done[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The second recorder starts while the first records.
        char c;
        if (read(started[0], &c, 1) != 1)
            _exit(2);
        testing::internal::CaptureStderr();
        record_flight(2);
        testing::internal::GetCapturedStderr();
        _exit(write(done[1], "d", 1) == 1 ? 0 : 3);
    }
    testing::internal::CaptureStderr();
    uint8_t dac[256][3] = {};
    recorders_dac(dac);
    std::string pixels(PC_DISPLAY_BYTES, 1);
    toggle_recording();
    ASSERT_TRUE(recording_active());
    std::string first = recording_name();
    ASSERT_EQ(write(started[1], "s", 1), 1);
    char c;
    ASSERT_EQ(read(done[0], &c, 1), 1);  // the second has finished its file
    for (int pass = 0; pass < 10; pass++)
        record_presented_frame(reinterpret_cast<const uint8_t*>(pixels.data()), dac);
    finish_recording();
    std::string err = testing::internal::GetCapturedStderr();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {started[0], started[1], done[0], done[1]})
        close(fd);

    EXPECT_EQ(first, "skyroam-0001.gif");
    for (const char* name : {"skyroam-0001.gif", "skyroam-0002.gif"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(name)) << err;
        test::DecodedGif gif = test::decode_gif(name);
        ASSERT_FALSE(gif.frames.empty());
        // Red from this recorder (index 1), green from the other (index 2).
        const uint32_t RED = 0xFF0000, GREEN = 0x00FF00;
        EXPECT_EQ(gif.frames[0].colours[0], name == first ? RED : GREEN);
    }
    fs::current_path(old);
    fs::remove_all(folder);
}

// A signal that ends the program mid-recording leaves neither the partial
// GIF nor the name claimed for it.
TEST(RecordingNames, ASignalMidRecordingLeavesNoFile)
{
    fs::path folder = test::make_temp_dir(), old = fs::current_path();
    fs::current_path(folder);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        uint8_t dac[256][3] = {};
        std::string pixels(PC_DISPLAY_BYTES, 3);
        toggle_recording();
        for (int pass = 0; pass < 10; pass++)
            record_presented_frame(reinterpret_cast<const uint8_t*>(pixels.data()), dac);
        raise(SIGHUP);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
    EXPECT_TRUE(fs::is_empty(folder));
    fs::current_path(old);
    fs::remove_all(folder);
}

// A disk that fills up mid-recording (a file size limit, its signal
// ignored as a full disk sends none): the recording says so at once and
// keeps the frames written whole as a shorter GIF.
TEST(RecordingNames, AFullDiskKeepsTheFramesWrittenAsAShorterGif)
{
    fs::path folder = test::make_temp_dir(), old = fs::current_path();
    fs::current_path(folder);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        uint8_t dac[256][3];  // 256 colours, so that the noise shows
        for (int i = 0; i < 256; i++) {
            dac[i][0] = static_cast<uint8_t>(i & 63);
            dac[i][1] = static_cast<uint8_t>(i >> 2);
            dac[i][2] = static_cast<uint8_t>(i * 7 & 63);
        }
        std::string pixels(PC_DISPLAY_BYTES, 0);
        uint32_t noise = 1;
        toggle_recording();
        for (int pass = 0; pass < 200; pass++) {
            for (char& p : pixels)  // noise: each frame costs tens of kilobytes
                p = static_cast<char>((noise = noise * 1103515245u + 12345u) >> 24);
            record_presented_frame(reinterpret_cast<const uint8_t*>(pixels.data()), dac);
        }
        bool said = false;
        for (int wait = 0; wait < 500 && !said; wait++, usleep(10000))
            said = recording_problem() == std::strerror(EFBIG);
        finish_recording();
        _exit(said ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(fs::exists("skyroam-0001.gif"));
    EXPECT_LE(fs::file_size("skyroam-0001.gif"), 256u * 1024);
    test::DecodedGif gif = test::decode_gif("skyroam-0001.gif");
    EXPECT_GE(gif.frames.size(), 1u);
    EXPECT_LT(gif.frames.size(), 100u);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"skyroam-0001.gif"});
    fs::current_path(old);
    fs::remove_all(folder);
}

}  // namespace
