// The name typed at the prompt, by the user or for them.
#include "hosts/common/prompt.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "hosts/common/console_text.h"
#include "hosts/common/record.h"
#include "platform/code_page.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {
// The name from the command line until it has been typed; set by type_at_prompt.
const char* waiting_name;
// Set while host_read_line runs the line editor.
bool editing_line;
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
    if (!type_waiting_name(buffer, size, length)) {
        editing_line = true;
        length = pc_edit_line(buffer, size);
        editing_line = false;
    }
    // The record's note is one line of text, whatever the name holds.
    record_line_input_ended(pc_keys_waiting(), shown_path(size > 0 ? buffer : "").c_str());
    return length;
}

bool at_line_input() { return editing_line; }

size_t stdin_read_line(char* buffer, size_t size)
{
    std::fflush(stdout);
    size_t length = 0;
    if (type_waiting_name(buffer, size, length))
        return length;
    // A line longer than the buffer names no file: reading stops there, so
    // endless input (/dev/zero) ends too.
    for (int c; length < size && (c = std::fgetc(stdin)) != EOF && c != '\n';) {
        if (length + 1 < size)
            buffer[length] = static_cast<char>(c);
        length++;
    }
    if (size > 0)
        buffer[length < size ? length : size - 1] = 0;
    echo_line(buffer, size > 0 ? std::strlen(buffer) : 0);
    return length;
}
