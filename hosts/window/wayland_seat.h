// Whether the Wayland compositor the window would open on offers a seat
// (a keyboard and a pointer): SDL 2.26 crashes in its start-up on one
// without, so the host asks first.
#pragma once

enum class WaylandSeat {
    unknown,        // no compositor could be reached, or no way to ask
    no_seat,        // a compositor that offers no wl_seat
    seat,
};

// Asks the compositor WAYLAND_DISPLAY names; connects and disconnects.
WaylandSeat probe_wayland_seat();
