// Fixed point: the rounded product, the truncating quotient, the integer
// part and the truncation of doubles.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/fixed.h"

namespace {

// Pins exact results of the 16.16 fixed-point helpers, in which 0x10000 is 1.0. Product rows feed
// both the multiply and the divide table, with expected as the product or the quotient; the
// conversions are checked call by call. The cases sit on rounding edges, at the ends of the int32
// range and at inputs without a proper result, such as a zero divisor or NaN.
struct Product {
    Fixed a, b, expected;
};

TEST(Fixed, MulRoundsHalvesUpwardAndWraps)
{
    // Each expected value equals (a * b + 0x8000) >> 16, kept to 32 bits: -1 * 0x8000 gives 0,
    // while -1 * 0x8001 gives -32769 + 32768 = -1.
    const Product cases[] = {
        {1, 0x8000, 1},
        {-1, 0x8000, 0},
        {-1, 0x8001, -1},
        {1, 0x7FFF, 0},
        {0x18000, 1, 2},
        {-0x18000, 1, -1},
        {0x10000, -1, -1},
        {0x10000, 0x7FFFFFFF, 0x7FFFFFFF},
        {3 * 65536, 0x8000, 0x18000},
        {0x1000000, 0x800000, static_cast<Fixed>(0x80000000u)},
        {static_cast<Fixed>(0x80000000u), static_cast<Fixed>(0x80000000u), 0},  // 2^62 >> 16 keeps low bits
    };
    for (const Product& c : cases)
        EXPECT_EQ(fixed_mul(c.a, c.b), c.expected) << c.a << " * " << c.b;
}

TEST(Fixed, MulByOneIsNeutral)
{
    for (Fixed x : {0, 1, -1, 12345678, -98765432, 0x7FFFFFFF, static_cast<Fixed>(0x80000000u)})
        EXPECT_EQ(fixed_mul(0x10000, x), x);
}

TEST(Fixed, DivTruncatesTowardZeroAndNeverTraps)
{
    // Here expected is (a << 16) / b cut toward zero: 1.0 / 3.0 is 65536 / 3 = 21845.33, so
    // 0x5555, and the negative case mirrors it.
    const Product cases[] = {
        {0x10000, 0x30000, 0x5555},
        {-0x10000, 0x30000, -0x5555},
        {0x10000, -0x30000, -0x5555},
        {123456789, 0x10000, 123456789},
        {-1, 2, -32768},
        {0x10000, 0, 0},                                           // zero divisor gives 0
        {static_cast<Fixed>(0x80000000u), -1, 0},                  // 2^47 keeps its low 32 bits
        {0x7FFFFFFF, 1, static_cast<Fixed>(0xFFFF0000u)},          // low 32 bits of 0x7FFFFFFF0000
    };
    for (const Product& c : cases)
        EXPECT_EQ(fixed_div(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(Fixed, ToIntRoundsTowardMinusInfinity)
{
    EXPECT_EQ(fixed_to_int(-1), -1);
    EXPECT_EQ(fixed_to_int(static_cast<Fixed>(0xFFCE0000u)), -50);
    EXPECT_EQ(fixed_to_int(0x7FFFFFFF), 32767);
    EXPECT_EQ(fixed_to_int(0x2C000), 2);    // 2.75
    EXPECT_EQ(fixed_to_int(-0x24000), -3);  // -2.25
    EXPECT_EQ(int_to_fixed(-1), -65536);
    EXPECT_EQ(int_to_fixed(-32768), static_cast<Fixed>(0x80000000u));
}

TEST(Fixed, TruncateToIntTowardZeroWithIndefiniteForNaNAndRange)
{
    EXPECT_EQ(truncate_to_int(65535.99), 65535);
    EXPECT_EQ(truncate_to_int(2.9), 2);
    EXPECT_EQ(truncate_to_int(-2.9), -2);
    EXPECT_EQ(truncate_to_int(-0.9), 0);
    // Whatever no int32 can hold comes back as INT32_MIN, so a caller cannot tell that answer from
    // a genuine -2^31.
    EXPECT_EQ(truncate_to_int(std::nan("")), INT32_MIN);
    EXPECT_EQ(truncate_to_int(2147483648.0), INT32_MIN);
    EXPECT_EQ(truncate_to_int(-2147483649.0), INT32_MIN);
    EXPECT_EQ(truncate_to_int(-2147483648.5), INT32_MIN + 0);  // truncates to -2^31, in range
    EXPECT_EQ(truncate_to_int(2147483647.9), 2147483647);
}

}  // namespace
