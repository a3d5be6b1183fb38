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
    EXPECT_NE(r.err.find("SKYROAM_HOST=terminal flies in the terminal"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("SKYROAM_HOST=headless"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(WindowHostStart, AnUnusableDisplayGetsOnlyOurOwnLines)
{
    // No X server on that display and no XDG_RUNTIME_DIR: the libraries
    // under SDL have their own say about it, which is not passed on. (In the
    // sanitizer build, leaks inside libdbus, which SDL starts, are not what
    // this looks at.)
    const std::string folder = test::make_temp_dir();
    unsetenv("SDL_VIDEODRIVER");
    test::RunResult r = test::run({"/usr/bin/env", "-u", "XDG_RUNTIME_DIR", SKYROAM_BINARY}, folder,
                                  {"SKYROAM_HOST=window", "DISPLAY=:97", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("skyroam: cannot open a window: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(r.err.find('\n') + 1),
              "SKYROAM_HOST=terminal flies in the terminal instead (as a run in a terminal without DISPLAY does);\n"
              "SKYROAM_HOST=headless runs without a screen.\n")
        << r.err;
}

}  // namespace
