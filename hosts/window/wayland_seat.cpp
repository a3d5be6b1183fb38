// The Wayland compositor's globals, read once before SDL starts.
#include "hosts/window/wayland_seat.h"

#ifdef SKYROAM_WITH_WAYLAND_CLIENT
#include <cstring>
#include <wayland-client.h>

namespace {

// Runs during the roundtrip in probe_wayland_seat, once per announced global; data points to that
// function's local seat flag, which is set and never cleared.
void global_added(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, wl_seat_interface.name) == 0)
        *static_cast<bool*>(data) = true;
}

// Empty but needed: libwayland aborts on an event whose listener entry is null.
void global_removed(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener REGISTRY_LISTENER = {global_added, global_removed};

}  // namespace

WaylandSeat probe_wayland_seat()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return WaylandSeat::unknown;
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, &seat);
    // Blocks until the compositor has announced its globals; without this wait seat would still be
    // false. A negative result means the connection failed, so seat proves nothing.
    bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered)
        return WaylandSeat::unknown;
    return seat ? WaylandSeat::seat : WaylandSeat::no_seat;
}

#else

WaylandSeat probe_wayland_seat() { return WaylandSeat::unknown; }

#endif
