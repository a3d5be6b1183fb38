// The 1024-step sine and cosine tables.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/fixed.h"
#include "scene/trig.h"

namespace {

// Builds the shared cosine and sine tables and checks them against known entries, against their
// symmetries and against a fresh computation. Each test builds the tables itself, so neither
// relies on the other having run.
TEST(TrigTables, TellingEntriesAndSymmetries)
{
    build_trig_tables();
    struct Entry {
        int i;
        Fixed c, s;
    };
    // An eighth of a turn is 128 steps: 65536 * cos 45 degrees is 46340.95 and is stored as 46340.
    const Entry entries[] = {
        {0, 65536, 0},        {1, 65534, 402},       {2, 65531, 804},        {64, 60547, 25079},
        {128, 46340, 46340},  {256, 0, 65536},       {384, -46340, 46340},   {512, -65536, 0},
        {640, -46340, -46340}, {768, 0, -65536},     {896, 46340, -46340},   {1023, 65534, -402},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(cos_table[e.i], e.c) << e.i;
        EXPECT_EQ(sin_table[e.i], e.s) << e.i;
    }
    for (int i = 0; i < ANGLE_STEPS; i++) {
        EXPECT_EQ(cos_table[i], sin_table[(i + 256) % 1024]) << i;
        // For i = 0 the index would be 1024, one past the table; the modulo brings it back to 0.
        EXPECT_EQ(cos_table[(1024 - i) % 1024], cos_table[i]) << i;
        EXPECT_EQ(sin_table[(1024 - i) % 1024], -sin_table[i]) << i;
        EXPECT_EQ(cos_table[(i + 512) % 1024], -cos_table[i]) << i;
    }
}

TEST(TrigTables, TruncatedNotRoundedAndEqualToFullPi)
{
    build_trig_tables();
    int rounded_differs = 0;
    for (int i = 0; i < ANGLE_STEPS; i++) {
        // 0.0009765625 is 1 / 1024, so i counts 1024ths of a full circle.
        double full = i * 360.0 * 0.0009765625 * M_PI / 180.0;
        EXPECT_EQ(cos_table[i], static_cast<Fixed>(std::cos(full) * 65536.0)) << i;
        EXPECT_EQ(sin_table[i], static_cast<Fixed>(std::sin(full) * 65536.0)) << i;
        // Adds 1 where rounding to nearest would give another sine. A table built by rounding
        // would leave the total at 0.
        rounded_differs += std::lround(std::sin(full) * 65536.0) != sin_table[i];
    }
    EXPECT_EQ(rounded_differs, 472);
}

}  // namespace
