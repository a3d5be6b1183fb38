// Passes in batches while the picture stands still.
#include "hosts/common/pass_batches.h"

#include <algorithm>

// Counts still passes up to the threshold, which turns batching on; batching or owed passes then
// keep late ticks on the grid.
void note_pass(PassBatches& batches, bool still)
{
    if (!still)
        end_still_spell(batches);
    else if (batches.still_passes < STILL_PASSES_BEFORE_BATCHES && ++batches.still_passes == STILL_PASSES_BEFORE_BATCHES)
        batches.batching = true;
}

void end_still_spell(PassBatches& batches)
{
    batches.still_passes = 0;
    batches.batching = false;
}

double batch_pace_tick(PaceClock& clock, const PassBatches& batches, double now)
{
    // Capping now at the next tick keeps next_pace_tick from seeing a lag and restarting the grid.
    if ((batches.batching || batches.catch_up_to > 0) && clock.started)
        now = std::min(now, clock.last + clock.period);
    return next_pace_tick(clock, now);
}
