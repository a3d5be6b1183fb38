// The engine linked alone, with nothing beyond the standard library: a
// whole run from the banner to text mode again, on keys put straight into
// the PC's queue and a bare host that only keeps the console's text. That
// it links at all shows that the engine needs no host library.
#include <cstdio>
#include <string>

#include "app/viewer.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "scene/tables.h"
#include "scene/v10.h"

namespace {

constexpr uint8_t KEY_ENTER = 13;
constexpr uint8_t KEY_ESCAPE = 27;

// Everything written to the console; appended by the bare host.
std::string console;

void keep_console_text(const char* text) { console += text; }

const Host BARE_HOST = {"bare", nullptr, keep_console_text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr};

bool fails(bool broken, const char* what)
{
    if (broken)
        std::fprintf(stderr, "engine_alone: %s\n", what);
    return broken;
}

}  // namespace

int main()
{
    pc_host = &BARE_HOST;
    // A name that opens nothing, any key after the failure line, any key
    // for the help screen, then ESC.
    for (const char* key = "no-such-model.v10"; *key; key++)
        pc_push_key(static_cast<uint8_t>(*key));
    pc_push_key(KEY_ENTER);
    pc_push_key(' ');
    pc_push_key(' ');
    pc_push_key(KEY_ESCAPE);
    int status = skyroam_main();
    bool broken = fails(status != EXIT_NOT_LOADED, "the run did not end with the status of a file not loaded");
    broken |= fails(console.rfind(BANNER_TEXTS[0], 0) != 0, "the console does not start with the banner");
    broken |= fails(console.find(std::string(FILENAME_PROMPT_TEXT) + "no-such-model.v10\n") == std::string::npos,
                    "the prompt and the typed name are missing");
    broken |= fails(console.find(std::string(CANNOT_OPEN_TEXT) +
                                 "no-such-model.v10: No such file or directory\nPress any key to continue . . .\n") ==
                        std::string::npos,
                    "the failure to open is not reported and waited on");
    broken |= fails(console.find(HELP_TEXTS[0]) == std::string::npos, "the help screen is missing");
    broken |= fails(quit_requested != 1 || pc_video_mode != VIDEO_MODE_TEXT || polygon_count != 0,
                    "the run did not end in text mode after ESC with an empty scene");
    broken |= fails(pc_keys_waiting() != 0, "keys were left unread");
    if (broken)
        return 1;
    std::puts("engine_alone: a whole run with no host library, from the banner to ESC");
    return 0;
}
