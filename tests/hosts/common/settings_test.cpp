// The hosts' settings from the environment: each one read, bad values
// refused with the name of the variable, and the defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "hosts/common/settings.h"
#include "hosts/window/host.h"
#include "test_support.h"

namespace {

TEST(Settings, ReadsEachSettingAndRefusesBadValues)
{
    struct Case {
        const char* name;
        const char* value;
        bool ok;
    };
    // The form of the text matters as well as its value: "1e3" equals the allowed 1000 and is
    // still refused. Hexadecimal, "inf", "nan" and a leading space are all forms that strtod would
    // accept, so these cases fail if the reader relies on strtod alone. "0.000" counts as the
    // unpaced 0, while 0.01 falls between 0 and the lowest rate.
    const Case cases[] = {
        {"SKYROAM_HZ", "60", true},        {"SKYROAM_HZ", "0", true},         {"SKYROAM_HZ", "70.086", true},
        {"SKYROAM_HZ", "-1", false},       {"SKYROAM_HZ", "fast", false},     {"SKYROAM_HZ", "60hz", false},
        {"SKYROAM_SCALE", "nearest", true}, {"SKYROAM_SCALE", "linear", true}, {"SKYROAM_SCALE", "blurry", false},
        {"SKYROAM_ASPECT", "0", true},     {"SKYROAM_ASPECT", "yes", false},  {"SKYROAM_MOUSE", "0.5", true},
        {"SKYROAM_MOUSE", "0", false},     {"SKYROAM_MOUSE", "nan", false},
        // Rates are plain decimals within 1..1000, or 0.
        {"SKYROAM_HZ", "1", true},         {"SKYROAM_HZ", "1000", true},      {"SKYROAM_HZ", "0.000", true},
        {"SKYROAM_HZ", "0.01", false},     {"SKYROAM_HZ", "1e-300", false},   {"SKYROAM_HZ", "1000.5", false},
        {"SKYROAM_HZ", "0x10", false},     {"SKYROAM_HZ", " 5", false},       {"SKYROAM_HZ", "5 ", false},
        {"SKYROAM_HZ", "+5", false},       {"SKYROAM_HZ", "5.", false},       {"SKYROAM_HZ", ".5", false},
        {"SKYROAM_HZ", "inf", false},      {"SKYROAM_HZ", "1e3", false},      {"SKYROAM_MOUSE", "0x2", false},
        {"SKYROAM_MOUSE", " 2", false},    {"SKYROAM_MOUSE", "1e-300", false},
    };
    for (const Case& c : cases) {
        // Clearing first leaves one variable to decide the result, so a refusal can only be about
        // the name looked for below.
        test::unset_host_settings();
        setenv(c.name, c.value, 1);
        HostSettings s;
        std::string error;
        EXPECT_EQ(read_host_settings(s, error), c.ok) << c.name << "=" << c.value;
        if (!c.ok) {
            EXPECT_NE(error.find(c.name), std::string::npos) << error;
        }
        if (!c.ok && std::string(c.name) == "SKYROAM_HZ") {
            EXPECT_NE(error.find("is not a rate from 1 to 1000 passes per second, or 0 for unpaced"), std::string::npos)
                << error;
        }
        unsetenv(c.name);
    }
    // A fresh value with the environment cleared again, so what is read here is the defaults and
    // not remains of the last case.
    HostSettings s;
    std::string error;
    ASSERT_TRUE(read_host_settings(s, error));
    EXPECT_DOUBLE_EQ(s.hz, 70.086);
    EXPECT_EQ(s.scale, ScaleMode::sharp);
    EXPECT_TRUE(s.crt_aspect);
    EXPECT_DOUBLE_EQ(s.mouse, 1.0);

    setenv("SKYROAM_HZ", "fast", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The host reads the same variables when it starts, so a refused rate ends the start with
    // status 2. The offscreen driver keeps the test from needing a display.
    EXPECT_EQ(start_window_host(), 2);
    unsetenv("SKYROAM_HZ");
}

}  // namespace
