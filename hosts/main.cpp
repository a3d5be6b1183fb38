// skyroam: fly a camera through a V10 model with the mouse.
#include <cstdio>
#include <cstring>

#include "app/viewer.h"
#include "hosts/host_select.h"
#include "hosts/common/prompt.h"
#include "skyroam_version.h"

namespace {

// Turns the command line into at most one file name, queues it for the prompt, starts a host, runs
// the program and works out the exit status. Arguments are handled left to right, so the first
// help, version or faulty argument decides the run before any host starts. The order at the end
// matters: the name is handed over before the program can ask for it, and the host is stopped only
// after the program returns.
constexpr int EXIT_USAGE = 2;

constexpr const char* TRY_HELP = "Try 'skyroam --help'.\n";

constexpr const char* USAGE_TEXT =
    "Usage: skyroam [FILE.V10]\n"
    "Fly a camera through a flat-shaded V10 model with the mouse.\n"
    "\n"
    "Run it in a folder with .v10 files; it lists them and asks for a name.\n"
    "FILE.V10 is typed at that prompt for you.\n"
    "Mouse left/right turns, forward/backward moves; ? shows help, ESC quits.\n"
    "Page Up/Down (or the wheel) climb and descend, Home/End look up and down,\n"
    "Delete levels the view.\n"
    "The middle mouse button (window) or Space (terminal) stops the camera.\n"
    "Exit status: 0, or 3 when the file was not loaded (see the manual page).\n"
    "\n"
    "Options:\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "  --          what follows is a file name, even when it starts with -\n"
    "\n"
    "Environment:\n"
    "  SKYROAM_HOST=window|terminal|headless   where the PC's screen is shown\n"
    "  SKYROAM_REPLAY=FILE    headless: keys and mouse motion, a line per slice of time\n"
    "  SKYROAM_FRAMES=DIR     write every frame shown as DIR/frame-NNNNNN.png\n"
    "  SKYROAM_HZ=N           passes per second, 1 to 1000 (default 70.086; 0 unpaced)\n"
    "  SKYROAM_MOUSE=F        mouse sensitivity factor (default 1.0)\n"
    "  SKYROAM_RECORD=FILE    write the input delivered as a replay\n"
    "  SKYROAM_CAPTURE_DIR=DIR  screenshots and recordings (default: the current folder\n"
    "                         when writable, else ~/Pictures/SKYROAM)\n"
    "  SKYROAM_SCALE=sharp|nearest|linear, SKYROAM_ASPECT=0   the window's picture\n";

int usage_error(const char* what, const char* argument)
{
    std::fprintf(stderr, "skyroam: %s '%s'\n%s", what, argument, TRY_HELP);
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv)
{
    // Stays null when no name is given. Otherwise it points into argv, whose strings last for the
    // whole run.
    const char* name = nullptr;
    bool names_only = false;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // Only the first "--" is a separator; a second one is taken as the file name.
        if (!names_only && std::strcmp(arg, "--") == 0) {
            names_only = true;
        } else if (!names_only && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            std::fputs(USAGE_TEXT, stdout);
            return 0;
        } else if (!names_only && std::strcmp(arg, "--version") == 0) {
            std::printf("skyroam %s\n", SKYROAM_VERSION);
            // A lone "-" has nothing after the dash, so it passes as a file name, while "-x" is
            // refused.
            return 0;
        } else if (!names_only && arg[0] == '-' && arg[1] != 0) {
            return usage_error("unknown option", arg);
        } else if (name) {
            return usage_error("one file name only, but also", arg);
        } else {
            name = arg;
        }
    }
    type_at_prompt(name);
    // A host that did not start has already printed its message, so neither the program nor
    // stop_host runs.
    if (int status = start_host(); status != 0)
        return status;
    int status = skyroam_main();
    // Called even when the program reports a failure, because stopping the host can itself find
    // that output was lost.
    int host_status = stop_host();
    // Output that was lost says more than a file that did not load.
    return host_status != 0 ? host_status : status;
}
