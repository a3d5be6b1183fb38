// The mirror of the program's mouse rates.
#include "hosts/common/rates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The mouse counters are 16-bit: a sum beyond saturates.
constexpr int64_t COUNT_MIN = INT16_MIN;
constexpr int64_t COUNT_MAX = INT16_MAX;

int32_t saturated_sum(int32_t counter, int32_t added)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{counter} + added, COUNT_MIN, COUNT_MAX));
}

int clamped_rate(int rate, int32_t counts)
{
    return static_cast<int>(std::clamp<int64_t>(int64_t{rate} + counts, -PROGRAM_RATE_LIMIT, PROGRAM_RATE_LIMIT));
}


}  // namespace

void follow_reads(MouseRates& rates, uint64_t reads_now)
{
    if (reads_now == rates.reads)
        return;
    rates.turn = clamped_rate(rates.turn, rates.unread_horizontal);
    rates.move = clamped_rate(rates.move, rates.unread_vertical);
    rates.unread_horizontal = rates.unread_vertical = 0;
    rates.reads = reads_now;
}

void note_delivered(MouseRates& rates, int32_t horizontal, int32_t vertical)
{
    rates.unread_horizontal = saturated_sum(rates.unread_horizontal, horizontal);
    rates.unread_vertical = saturated_sum(rates.unread_vertical, vertical);
}

// The counters end at minus the rate, which the read then cancels; the
// counts already there are taken back in the same delivery.
void brake_motion(const MouseRates& rates, int32_t& horizontal, int32_t& vertical)
{
    horizontal = -rates.turn - rates.unread_horizontal;
    vertical = -rates.move - rates.unread_vertical;
}

std::string rates_text(const MouseRates& rates)
{
    char text[48];
    std::snprintf(text, sizeof text, rates.turn ? "turn %+d" : "turn %d", rates.turn);
    size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof text - used, rates.move ? "  speed %+d" : "  speed %d", rates.move);
    return text;
}
