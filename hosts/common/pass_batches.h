// Passes run in batches while the picture stands still: after a still
// spell the host sleeps a batch long (or until input comes), then runs the
// passes it owes back to back, each on its own tick of the grid, and gives
// the input that came meanwhile to the PC before the first pass whose tick
// is after it, where it would have arrived with one pass a tick.
#pragma once

#include "hosts/common/pacing.h"

// Passes in a row (2 s) that changed nothing and saw no input before the
// passes run in batches, and how long a batch sleeps past its first tick.
constexpr int STILL_PASSES_BEFORE_BATCHES = 140;
constexpr double BATCH_SECONDS = 0.2;

struct PassBatches {
    int still_passes = 0;  // passes in a row that changed nothing, with no input
    bool batching = false;
    double catch_up_to = 0;  // the passes whose ticks are up to here run at once (0: none owed)
};

// A pass done: still (nothing changed, no input) or not. Batches start
// after the still spell; a pass that is not still ends them.
void note_pass(PassBatches& batches, bool still);

// Input, a changed mode, a key wait, a signal: one pass a tick again.
void end_still_spell(PassBatches& batches);

// The tick of the next pass, for a pass asked for at now. While batching
// the passes keep to the grid: they are late on purpose, so the clock does
// not start again from now as it does for a pass that is merely late.
double batch_pace_tick(PaceClock& clock, const PassBatches& batches, double now);
