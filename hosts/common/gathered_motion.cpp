// Motion gathered between the slices of time and handed over at their end.
#include "hosts/common/gathered_motion.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "hosts/common/input_to_pc.h"
#include "hosts/common/record.h"
#include "platform/pc_host.h"

namespace {

// Motion of the current slice in whole counts, the fractions the
// sensitivity left over, and whether the brake takes the motion's place;
// written by the host's events, taken at the end of each slice.
int64_t slice_horizontal, slice_vertical;
double fraction_horizontal, fraction_vertical;
bool brake_wanted;

int32_t clamp_32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

void start_gathered_motion()
{
    slice_horizontal = slice_vertical = 0;
    fraction_horizontal = fraction_vertical = 0;
    brake_wanted = false;
}

void gather_motion(double horizontal, double vertical, double sensitivity)
{
    fraction_horizontal += horizontal * sensitivity;
    fraction_vertical += vertical * sensitivity;
    double h = std::trunc(fraction_horizontal), v = std::trunc(fraction_vertical);
    fraction_horizontal -= h;
    fraction_vertical -= v;
    slice_horizontal += static_cast<int64_t>(h);
    slice_vertical += static_cast<int64_t>(v);
}

void forget_motion_fractions() { fraction_horizontal = fraction_vertical = 0; }

void brake_at_slice_end() { brake_wanted = true; }

void end_input_slice(bool waited)
{
    int32_t h = clamp_32(slice_horizontal), v = clamp_32(slice_vertical);
    slice_horizontal = slice_vertical = 0;
    if (brake_wanted) {
        brake_wanted = false;
        forget_motion_fractions();
        deliver_brake();
    } else {
        deliver_motion(h, v);
    }
    record_end_slice(waited, pc_keys_waiting());
}
