// Chooses the host once at start-up from SKYROAM_HOST.
#include "hosts/shared/host_select.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/headless/host.h"
#include "hosts/terminal/host.h"
#include "hosts/window/host.h"
#include "platform/pc_inside.h"

namespace {

constexpr int EXIT_BAD_SETTING = 2;

// The exit status a failure of the host asks for; set by host_failed.
int failure_status;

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
        return start_headless_host();
    if (std::strcmp(wanted, "window") == 0)
        return start_window_host();
    if (std::strcmp(wanted, "terminal") == 0)
        return start_terminal_host();
    std::fprintf(stderr, "skyroam: unknown SKYROAM_HOST '%s' (use window, terminal or headless)\n", wanted);
    return EXIT_BAD_SETTING;
}

int stop_host()
{
    if (pc_host && pc_host->shut_down)
        pc_host->shut_down();
    pc_host = nullptr;
    int status = failure_status;
    failure_status = 0;
    return status;
}

void host_failed(int status)
{
    if (failure_status == 0)
        failure_status = status;
}

int host_exit_status() { return failure_status; }
