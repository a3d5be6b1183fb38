// A record that cannot be written loses nothing silently: it stops at the
// first failed write with a message, keeps only whole lines, and the run
// ends with a failure.
#include <gtest/gtest.h>

#include <SDL.h>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "hosts/common/host_exit.h"
#include "hosts/common/record.h"
#include "hosts/common/replay.h"
#include "hosts/window/host.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "test_support.h"

namespace {

constexpr int SLICES = 2000;
constexpr int CUT_STATUS = 3;
// A file size limit that falls inside a line, not at a line's end.
constexpr rlim_t FILE_LIMIT = 3001;

// Records SLICES slices of motion (i, -i) and exits: 0 when the record is
// whole, CUT_STATUS when it is not.
[[noreturn]] void record_slices(const std::string& path)
{
    std::string error;
    if (!record_open(path, error))
        std::exit(1);
    for (int i = 0; i < SLICES; i++) {
        record_motion(i, -i);
        record_end_slice(false, 0);
    }
    std::exit(record_close() ? 0 : CUT_STATUS);
}

// The same with the file size limit standing in for a full disk (without
// the signal that would end the program).
[[noreturn]] void record_slices_into_a_small_disk(const std::string& path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {FILE_LIMIT, FILE_LIMIT};
    setrlimit(RLIMIT_FSIZE, &limit);
    record_slices(path);
}

TEST(Record, StopsAtTheFirstFailedWriteKeepingWholeLines)
{
    GTEST_FLAG_SET(death_test_style, "fast");  // the child writes where the test reads
    std::string path = test::make_temp_dir() + "/record.txt";
    EXPECT_EXIT(record_slices_into_a_small_disk(path), ::testing::ExitedWithCode(CUT_STATUS), "cannot write the record file .*record.txt: File too large; recording stopped");
    std::string text = test::read_file(path);
    ASSERT_GT(text.size(), 100u);
    EXPECT_LE(text.size(), FILE_LIMIT);
    EXPECT_EQ(text.back(), '\n') << "the record ends inside a line";
    std::vector<ReplaySlice> slices;
    std::string error;
    ASSERT_TRUE(parse_replay(text, slices, error)) << error;
    ASSERT_GT(slices.size(), 10u);
    ASSERT_LT(slices.size(), static_cast<size_t>(SLICES));
    for (size_t i = 0; i < slices.size(); i++) {
        EXPECT_EQ(slices[i].horizontal, static_cast<int32_t>(i));
        EXPECT_EQ(slices[i].vertical, -static_cast<int32_t>(i));
    }

    // The same record with room enough is whole.
    EXPECT_EXIT(record_slices(path), ::testing::ExitedWithCode(0), "");
    std::vector<ReplaySlice> all;
    ASSERT_TRUE(parse_replay(test::read_file(path), all, error)) << error;
    EXPECT_EQ(all.size(), static_cast<size_t>(SLICES));
}

class RecordInTheWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::unset_host_settings();
        test::use_offscreen_window();
        setenv("SKYROAM_HZ", "0", 1);
        setenv("SKYROAM_RECORD", "/dev/full", 1);
        pc_reset_input();
    }
    void TearDown() override
    {
        stop_host();
        test::unset_host_settings();
    }
};

TEST_F(RecordInTheWindow, AFullRecordSaysSoAndFailsTheRun)
{
    testing::internal::CaptureStderr();
    ASSERT_EQ(start_window_host(), 0);
    pc_set_video_mode(VIDEO_MODE_TEXT);
    for (int i = 0; i < 5; i++)
        pc_host->input_tick();
    EXPECT_EQ(stop_host(), EXIT_OUTPUT_FAILED);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot write the record file /dev/full: No space left on device; recording stopped"),
              std::string::npos)
        << err;

    // Closing the window ends the run at once, with the same failure.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            start_window_host();
            SDL_Event close{};
            close.type = SDL_QUIT;
            SDL_PushEvent(&close);
            pc_host->input_tick();
            std::exit(5);
        },
        ::testing::ExitedWithCode(EXIT_OUTPUT_FAILED), "record file /dev/full");
}

}  // namespace
