// The clock that paces presentations: a steady tick of a fixed rate.
#pragma once

struct PaceClock {
    double period = 0;  // seconds between ticks; 0 or less means unpaced
    double last = 0;    // time of the last tick, in seconds
    bool started = false;
};

// A clock that ticks hz times a second, not started; unpaced for 0.
PaceClock pace_clock(double hz);

// A clock left this many periods behind (a slow frame, a visit to the help
// screen) starts again from now instead of rushing to catch up.
constexpr double PACE_MAX_LAG_PERIODS = 2;

// At a slower pace than this (ticks further apart), a key that comes while
// a presentation waits for its tick ends the wait, and the pace starts
// again from the next presentation: ESC and "?" act at once at any pace,
// while at a fast one a held key does not hurry the flight.
constexpr double PACE_KEYS_CUT_PERIOD = 0.05;

// Whether a key ends this clock's waits.
bool keys_cut_waits(const PaceClock& clock);

// The time of the next tick at or after the last one, for a presentation
// asked for at now; the caller waits until then. Ticks stay on a fixed
// grid, so a late presentation is followed by a shorter wait.
double next_pace_tick(PaceClock& clock, double now);
