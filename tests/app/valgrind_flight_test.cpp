// The headless viewer under valgrind: a replayed flight of a few hundred
// passes through the bundled city, with a visit to the help screen, ends
// with no memory error and no leak.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

constexpr int VALGRIND_ERROR_STATUS = 99;

struct Leg {
    int passes;
    const char* first_line;  // the replay line of the leg's first pass
};

// Into the city at full speed, a slow right turn through the blocks, the
// help screen, then backward while turning left; the rest are "- 0 0".
const Leg FLIGHT[] = {
    {1, "13 0 0"},      // dismisses the help screen
    {80, "- 0 -256"},   // 8 units forward per pass
    {100, "- 40 128"},  // turn right 1 step a pass, 4 forward
    {1, "63 0 0"},      // help, dismissed by the next line's key
    {1, "32 0 0"},
    {120, "- -80 512"}, // turn left 1 step a pass, 8 backward
};

std::string flight_replay(int& passes)
{
    std::string replay;
    passes = 0;
    for (const Leg& leg : FLIGHT) {
        replay += std::string(leg.first_line) + "\n";
        for (int i = 1; i < leg.passes; i++)
            replay += "- 0 0\n";
        passes += leg.passes;
    }
    return replay;
}

TEST(Valgrind, HeadlessFlightThroughTheCityHasNoErrorAndNoLeak)
{
    std::string city = test::read_file(CITY_MODEL);
    ASSERT_FALSE(city.empty());
    const auto [dir, frames] = test::make_run_folder("city.v10", city);
    int passes = 0;
    test::write_file(dir + "/flight.replay", flight_replay(passes));
    ASSERT_GE(passes, 300);

    auto r = test::run({VALGRIND_BINARY, "--quiet", "--error-exitcode=" + std::to_string(VALGRIND_ERROR_STATUS),
                        "--leak-check=full", "--show-leak-kinds=definite,indirect,possible",
                        "--errors-for-leak-kinds=definite,indirect,possible", SKYROAM_BINARY},
                       dir, {"SKYROAM_HOST=headless", "SKYROAM_REPLAY=" + dir + "/flight.replay", "SKYROAM_FRAMES=" + frames},
                       "city.v10\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("Bad V10"), std::string::npos);
    EXPECT_EQ(r.out.find("Cannot open"), std::string::npos);

    // Every pass drew a frame, and the city was in view. The two lines that
    // dismiss a help screen draw none; the first frame and the ESC pass add two.
    auto shown = test::read_frames(frames);
    EXPECT_EQ(shown.size(), static_cast<size_t>(passes));
    size_t lit_frames = 0;
    for (const std::string& f : shown)
        lit_frames += test::lit_pixels(f) > 0;
    EXPECT_GT(lit_frames, shown.size() / 2);
}

TEST(Valgrind, AMissingReplayIsReportedWithoutAnError)
{
    std::string dir = test::make_temp_dir();
    auto r = test::run({VALGRIND_BINARY, "--quiet", "--error-exitcode=" + std::to_string(VALGRIND_ERROR_STATUS),
                        SKYROAM_BINARY},
                       dir, {"SKYROAM_HOST=headless", "SKYROAM_REPLAY=/nonexistent"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "skyroam: cannot read the replay file /nonexistent: No such file or directory\n");
}

}  // namespace
