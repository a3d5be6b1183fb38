// Pacing presentations to a steady rate.
#include "hosts/common/pacing.h"

// Ticks advance by one period from the last tick, not from now, so lateness does not accumulate.
PaceClock pace_clock(double hz)
{
    PaceClock clock;
    clock.period = hz > 0 ? 1 / hz : 0;
    return clock;
}

double next_pace_tick(PaceClock& clock, double now)
{
    if (clock.period <= 0)
        return now;
    double next = clock.last + clock.period;
    // With period 0.1 and last 1.0, now 1.25 still gets 1.1, but now 1.35 restarts there.
    if (!clock.started || next < now - PACE_MAX_LAG_PERIODS * clock.period)
        next = now;
    clock.started = true;
    clock.last = next;
    return next;
}

bool keys_cut_waits(const PaceClock& clock) { return clock.period > PACE_KEYS_CUT_PERIOD; }
