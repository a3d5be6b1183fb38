// The name typed at the prompt, by the user or for them.
#include "hosts/shared/prompt.h"

#include <cstring>
#include <string>

#include "hosts/shared/console_text.h"
#include "hosts/shared/record.h"
#include "platform/code_page.h"
#include "platform/pc.h"
#include "platform/pc_inside.h"

namespace {
// The name from the command line until it has been typed; set by type_at_prompt.
const char* waiting_name;
}  // namespace

void type_at_prompt(const char* name) { waiting_name = name; }

void echo_line(const char* line, size_t size) { pc_console_write((code_page_text(line, size) + "\n").c_str()); }

bool type_waiting_name(char* buffer, size_t size, size_t& length)
{
    if (!waiting_name)
        return false;
    length = std::strlen(waiting_name);
    if (size > 0) {
        size_t kept = length < size ? length : size - 1;
        std::memcpy(buffer, waiting_name, kept);
        buffer[kept] = 0;
    }
    echo_line(waiting_name, length);
    waiting_name = nullptr;
    return true;
}

size_t host_read_line(char* buffer, size_t size)
{
    record_line_input_started(pc_keys_waiting());
    size_t length = 0;
    if (!type_waiting_name(buffer, size, length))
        length = pc_edit_line(buffer, size);
    // The record's note is one line of text, whatever the name holds.
    record_line_input_ended(pc_keys_waiting(), shown_path(size > 0 ? buffer : "").c_str());
    return length;
}
