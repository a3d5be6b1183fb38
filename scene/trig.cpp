// Angle tables, built once at start-up; the only trigonometry of the run.
#include "scene/trig.h"

#include <cmath>
#include <limits>

Fixed cos_table[ANGLE_STEPS];
Fixed sin_table[ANGLE_STEPS];

namespace {
// The program's own nine-digit pi; the tables equal those of the full value.
constexpr double PI_NINE_DIGITS = 3.14159265;
constexpr double DEGREES_PER_TURN = 360.0;
constexpr double ONE_OVER_STEPS = 0.0009765625;
constexpr double DEGREES_PER_HALF_TURN = 180.0;
}

int32_t truncate_to_int(double v)
{
    // Outside [-2^31, 2^31) or NaN: the x86 "integer indefinite" value.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

void build_trig_tables()
{
    for (int i = 0; i < ANGLE_STEPS; i++) {
        double angle = i * DEGREES_PER_TURN * ONE_OVER_STEPS * PI_NINE_DIGITS / DEGREES_PER_HALF_TURN;
        cos_table[i] = truncate_to_int(std::cos(angle) * FIXED_SCALE);
        sin_table[i] = truncate_to_int(std::sin(angle) * FIXED_SCALE);
    }
}
