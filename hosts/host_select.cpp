// The host factory: chooses the host once at start-up from SKYROAM_HOST
// and starts it with the settings of the environment.
#include "hosts/host_select.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/headless/host.h"
#include "hosts/terminal/host.h"
#include "hosts/window/host.h"

namespace {

constexpr int EXIT_BAD_SETTING = 2;

// SKYROAM_REPLAY and SKYROAM_FRAMES, for the headless host; unset or
// empty means none.
HeadlessOptions headless_options()
{
    HeadlessOptions options;
    if (const char* replay = std::getenv("SKYROAM_REPLAY"); replay && *replay)
        options.replay = replay;
    if (const char* frames = std::getenv("SKYROAM_FRAMES"); frames && *frames)
        options.frames = frames;
    return options;
}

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
    if (!wanted || !*wanted)
        wanted = display_available() ? "window" : terminal_usable() ? "terminal" : "headless";
    if (std::strcmp(wanted, "headless") == 0)
        return start_headless_host(headless_options());
    if (std::strcmp(wanted, "window") == 0)
        return start_window_host();
    if (std::strcmp(wanted, "terminal") == 0)
        return start_terminal_host();
    std::fprintf(stderr, "skyroam: unknown SKYROAM_HOST '%s' (use window, terminal or headless)\n", wanted);
    return EXIT_BAD_SETTING;
}
