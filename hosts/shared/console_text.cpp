// Console text for standard output and standard error.
#include "hosts/shared/console_text.h"

#include "platform/code_page.h"

namespace {
// The console's own controls, which keep their meaning outside too.
bool console_control(unsigned char c) { return c == '\n' || c == '\t' || c == '\b' || c == '\r'; }
}  // namespace

std::string console_utf8(const char* text)
{
    std::string out;
    for (const char* p = text; *p; p++) {
        auto c = static_cast<unsigned char>(*p);
        if (console_control(c) || (c >= ' ' && c < 0x7F))
            out += *p;
        else
            append_code_utf8(c, out);
    }
    return out;
}

std::string error_line(const char* text)
{
    std::string line = "skyroam:";
    std::string shown = console_utf8(text);
    bool in_line = false;
    for (char c : shown) {
        // A run of controls only ends the current word group; the space comes with the next
        // character. So "a\r\n\nb\n" gives "skyroam: a b" with no doubled or trailing space.
        if (console_control(static_cast<unsigned char>(c))) {
            in_line = false;
            continue;
        }
        if (!in_line)
            line += ' ';
        in_line = true;
        line += c;
    }
    return line + "\n";
}
