// Chooses the host once at start-up from SKYROAM_HOST.
#include "hosts/shared/host_select.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/headless/host.h"
#include "hosts/terminal/host.h"
#include "hosts/window/host.h"

namespace {

// Settles on one of three host names, from the setting or else from the environment, then hands
// control to that host's start function and returns its status.
constexpr int EXIT_BAD_SETTING = 2;

bool display_available()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

}  // namespace

int start_host()
{
    const char* wanted = std::getenv("SKYROAM_HOST");
    // An empty setting counts as unset. A display wins over a terminal, and headless is what
    // remains when both are missing.
    if (!wanted || !*wanted)
        wanted = display_available() ? "window" : terminal_usable() ? "terminal" : "headless";
    if (std::strcmp(wanted, "headless") == 0)
        return start_headless_host();
    if (std::strcmp(wanted, "window") == 0)
        return start_window_host();
    if (std::strcmp(wanted, "terminal") == 0)
        return start_terminal_host();
    std::fprintf(stderr, "skyroam: unknown SKYROAM_HOST '%s' (use window, terminal or headless)\n", wanted);
    return EXIT_BAD_SETTING;
}
