// When each frame of a flight is shown in an animated GIF. The flight runs
// at the VGA's 70.086 passes a second, a GIF counts in hundredths of a
// second, and browsers slow down delays shorter than 2 hundredths; so the
// GIF shows frames on a grid of moments no finer than 2 hundredths, each
// moment the frame of the pass nearest it, and the flight keeps its speed.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// The shortest delay a frame is given, in hundredths of a second.
constexpr int GIF_MIN_DELAY_CS = 2;

// The grid of moments of one flight. The candidates are the passes that
// may be shown (every pass, or every K-th), numbered from 0; slots are the
// moments at which the GIF shows a frame.
struct GifTiming {
    double candidate_cs = 0;  // time between two candidates, in hundredths
    double slot_cs = 0;       // time between two slots, at least GIF_MIN_DELAY_CS
    int64_t next_slot = 0;    // the next slot to fill
};

// The grid for a flight that shows every `every`-th pass (every >= 1).
GifTiming gif_timing(int every);

// The candidate a slot shows: the one nearest the slot's moment.
int64_t gif_slot_candidate(const GifTiming& timing, int64_t slot);
// A slot's moment, in whole hundredths from the first candidate.
int64_t gif_slot_start_cs(const GifTiming& timing, int64_t slot);

// Asked for each candidate in order: true when it is shown, with the
// moment it is shown at (in hundredths from the first candidate).
bool gif_timing_keeps(GifTiming& timing, int64_t candidate, int64_t& start_cs);

// The end of a flight of `candidates` candidates whose last shown frame
// started at last_start_cs: the flight's whole duration, and never less
// than the shortest delay after that frame.
int64_t gif_timing_end_cs(const GifTiming& timing, int64_t candidates, int64_t last_start_cs);
