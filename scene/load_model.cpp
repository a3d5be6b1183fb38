// The start-up dialogue: list the model files, ask for a name, load it.
#include <climits>

#include "platform/pc.h"
#include "scene/v10.h"

namespace {
// The typed file name. Any Linux path fits; a longer line cannot name a file.
char filename[PATH_MAX + 1];
}

void load_model()
{
    if (pc_run_command("dir *.v10 /w/p") != 0)
        pc_console_write(LISTING_FAILED_TEXT);
    pc_console_write(FILENAME_PROMPT_TEXT);
    size_t length = pc_read_line(filename, sizeof filename);
    if (length >= sizeof filename) {
        pc_console_write(CANNOT_OPEN_TEXT);
        return;
    }
    char message[V10_MESSAGE_SIZE];
    switch (v10_load_file(filename, message, sizeof message)) {
    case V10Result::loaded:
        break;
    case V10Result::cannot_open:
        pc_console_write(CANNOT_OPEN_TEXT);
        break;
    case V10Result::refused:
        pc_console_write(message);
        break;
    }
}
