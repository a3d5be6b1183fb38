// Recordings claim their names: two recorders in one folder, one started
// while the other runs, keep two files; a signal leaves no file behind.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "hosts/shared/gif_decode.h"
#include "hosts/window/recording.h"
#include "platform/pc.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Records one flight of a few passes of one flat colour.
void record_flight(uint8_t colour)
{
    uint8_t dac[256][3] = {};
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
        EXPECT_EQ(gif.frames[0].indices[0], name == first ? 1 : 2);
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

}  // namespace
