// The grid of moments at which a GIF shows the passes of a flight.
#include "media/gif_timing.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double CS_PER_SECOND = 100;

}  // namespace

GifTiming gif_timing(int every)
{
    GifTiming timing;
    timing.candidate_cs = std::max(every, 1) * CS_PER_SECOND / VGA_REFRESH_HZ;
    timing.slot_cs = std::max(timing.candidate_cs, static_cast<double>(GIF_MIN_DELAY_CS));
    return timing;
}

int64_t gif_slot_candidate(const GifTiming& timing, int64_t slot)
{
    return std::llround(static_cast<double>(slot) * timing.slot_cs / timing.candidate_cs);
}

int64_t gif_slot_start_cs(const GifTiming& timing, int64_t slot)
{
    return std::llround(static_cast<double>(slot) * timing.slot_cs);
}

bool gif_timing_keeps(GifTiming& timing, int64_t candidate, int64_t& start_cs)
{
    // Slots whose candidate has gone by (a caller that left some out) are
    // passed over; slots are never finer than candidates, so at most one
    // slot shows a given candidate.
    while (gif_slot_candidate(timing, timing.next_slot) < candidate)
        timing.next_slot++;
    if (gif_slot_candidate(timing, timing.next_slot) != candidate)
        return false;
    start_cs = gif_slot_start_cs(timing, timing.next_slot++);
    return true;
}

int64_t gif_timing_end_cs(const GifTiming& timing, int64_t candidates, int64_t last_start_cs)
{
    int64_t whole = std::llround(static_cast<double>(candidates) * timing.candidate_cs);
    return std::max(whole, last_start_cs + GIF_MIN_DELAY_CS);
}
