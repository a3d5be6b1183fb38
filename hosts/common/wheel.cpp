// Wheel travel into presses of the climb keys.
#include "hosts/common/wheel.h"

#include <algorithm>
#include <cmath>

#include "hosts/common/input_to_pc.h"
#include "hosts/common/dos_keys.h"
#include "platform/pc_host.h"

namespace {

// Eight presses take the climb rate from 0 to its limit; more keys queued
// than that would only keep the program busy reading them for a while.
constexpr int MOST_KEYS_WAITING = 16;

// Travel not yet a whole notch; written by gather_wheel.
double wheel_rest;

}  // namespace

void start_wheel() { wheel_rest = 0; }

void gather_wheel(double notches)
{
    if (!std::isfinite(notches))
        return;
    wheel_rest += notches;
    double whole = std::trunc(wheel_rest);
    wheel_rest -= whole;
    // Whatever the travel, no more presses than can wait: the count fits an int.
    for (int left = static_cast<int>(std::min(std::fabs(whole), double{MOST_KEYS_WAITING})); left > 0; left--) {
        if (pc_keys_waiting() + 2 > MOST_KEYS_WAITING)
            break;
        deliver_key(KEY_EXTENDED);
        deliver_key(whole > 0 ? SCANS_PAGE_UP.plain : SCANS_PAGE_DOWN.plain);
    }
}
