// skyroam: fly a camera through a V10 model with the mouse.
#include <cstdio>
#include <cstring>

#include "app/viewer.h"
#include "hosts/shared/host_select.h"
#include "skyroam_version.h"

namespace {

// Answers the help and version options without touching the host, and otherwise runs the viewer
// between start_host and stop_host. Arguments are scanned in order and the first known option ends
// the run, while unknown ones are passed over, so "x --version" still prints the version.
constexpr const char* USAGE_TEXT =
    "Usage: skyroam [--help | --version]\n"
    "Fly a camera through a flat-shaded V10 model with the mouse.\n"
    "\n"
    "Run it in a folder with .v10 files; it lists them and asks for a name.\n"
    "Mouse left/right turns, forward/backward moves; ? shows help, ESC quits.\n"
    "\n"
    "Environment:\n"
    "  SKYROAM_HOST=window|terminal|headless   where the PC's screen is shown\n"
    "  SKYROAM_REPLAY=FILE    headless: keys and mouse motion, one line per pass\n"
    "  SKYROAM_FRAMES=DIR     write every frame shown as DIR/frame-NNNNNN.png\n"
    "  SKYROAM_HZ=N           passes per second, 1 to 1000 (default 70.086; 0 unpaced)\n"
    "  SKYROAM_MOUSE=F        mouse sensitivity factor (default 1.0)\n"
    "  SKYROAM_SCALE=sharp|nearest|linear, SKYROAM_ASPECT=0, SKYROAM_RECORD=FILE\n";

}  // namespace

int main(int argc, char** argv)
{
    // The viewer takes no options; --help and --version are the exceptions.
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(USAGE_TEXT, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("skyroam %s\n", SKYROAM_VERSION);
            return 0;
        }
    // A nonzero status ends the run here, with neither skyroam_main nor stop_host called.
    if (int status = start_host(); status != 0)
        return status;
    int status = skyroam_main();
    int host_status = stop_host();
    // The host is stopped even after a failed run. The viewer's status takes precedence: 0 and 3
    // return 3, but 2 and 3 return 2.
    return status != 0 ? status : host_status;
}
