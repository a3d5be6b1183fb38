// The window host without a display: it says so and exits with status 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_support.h"

namespace {

TEST(WindowHostStart, WithoutADisplayItSaysSoAndExitsWithOne)
{
    const std::string folder = test::make_temp_dir();
    unsetenv("SDL_VIDEODRIVER");  // the run takes away DISPLAY and WAYLAND_DISPLAY
    test::RunResult r = test::run({SKYROAM_BINARY}, folder, {"SKYROAM_HOST=window"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("SKYROAM_HOST=headless"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
