// The 1024-step angle and its sine and cosine tables.
#pragma once

#include "scene/fixed.h"

// Index 0..1023 into the tables; 1024 steps make a full turn.
using Angle = int32_t;

constexpr int ANGLE_STEPS = 1024;

// Cosine and sine of every Angle as Fixed; written once by build_trig_tables.
extern Fixed cos_table[ANGLE_STEPS];
extern Fixed sin_table[ANGLE_STEPS];

void build_trig_tables();
