// The start-up dialogue: list the model files, ask for a name, load it.
#include <climits>
#include <string>

#include "platform/pc.h"
#include "scene/v10.h"

namespace {
// The typed file name, and the path it finds. Any Linux path fits; a
// longer line cannot name a file.
char filename[PATH_MAX + 1];
char path[PATH_MAX + 1];

// A failure line of the loader goes to the standard error handle too, and
// waits for a key, so that it can be read before the help screen clears it.
void report_failure(const std::string& text)
{
    pc_error_write(text.c_str());
    pc_run_command("pause");
}
}  // namespace

void load_model()
{
    if (pc_run_command("dir *.v10 /w/p") != 0)
        pc_console_write(LISTING_FAILED_TEXT);
    pc_console_write(FILENAME_PROMPT_TEXT);
    size_t length = pc_read_line(filename, sizeof filename);
    if (length >= sizeof filename || !pc_find_file(filename, path, sizeof path)) {
        report_failure(CANNOT_OPEN_TEXT);
        return;
    }
    char message[V10_MESSAGE_SIZE];
    switch (v10_load_file(path, message, sizeof message)) {
    case V10Result::loaded:
        break;
    case V10Result::cannot_open:
        report_failure(std::string(CANNOT_OPEN_TEXT) + message);
        break;
    case V10Result::refused:
        report_failure(message);
        break;
    }
}
