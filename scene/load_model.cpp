// The start-up dialogue: list the model files, ask for a name, load it.
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/code_page.h"
#include "platform/pc.h"
#include "scene/v10.h"

namespace {
// The longest part of a name that a failure line repeats.
constexpr size_t LONGEST_SHOWN_NAME = 60;
constexpr const char* EMPTY_NAME = "(no name)";

// The typed file name, and the path it finds. Any Linux path fits; a
// longer line cannot name a file.
char filename[PATH_MAX + 1];
char path[PATH_MAX + 1];

// A failure line of the loader goes to the standard error handle too, and
// waits for a key, so that it can be read before the help screen clears it.
// The run then ends with a status that says nothing was loaded.
void report_failure(const std::string& text)
{
    pc_error_write(text.c_str());
    pc_set_exit_status(EXIT_NOT_LOADED);
    pc_run_command("pause");
}

// The open-failure line, then the name and why it does not open. The name
// is shown as the prompt echoed it, a code a character, so that a name
// beyond ASCII reads the same in both and is cut only between characters.
void report_cannot_open(const char* name, const char* why)
{
    std::string shown = *name ? code_page_text(name, std::strlen(name)) : EMPTY_NAME;
    if (shown.size() > LONGEST_SHOWN_NAME)
        shown = shown.substr(0, LONGEST_SHOWN_NAME) + "...";
    report_failure(std::string(CANNOT_OPEN_TEXT) + shown + ": " + why + "\n");
}
}  // namespace

void load_model()
{
    if (pc_run_command("dir *.v10 /w/p") != 0)
        pc_console_write(LISTING_FAILED_TEXT);
    pc_console_write(FILENAME_PROMPT_TEXT);
    size_t length = pc_read_line(filename, sizeof filename);
    if (length >= sizeof filename || !pc_find_file(filename, path, sizeof path)) {
        report_cannot_open(filename, std::strerror(ENAMETOOLONG));
        return;
    }
    char message[V10_MESSAGE_SIZE];
    switch (v10_load_file(path, message, sizeof message)) {
    case V10Result::loaded:
        break;
    case V10Result::cannot_open:
        report_cannot_open(path, message);
        break;
    case V10Result::refused:
        report_failure(message);
        break;
    }
}
