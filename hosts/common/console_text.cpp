// Console text for standard output and standard error.
#include "hosts/common/console_text.h"

#include <cstdio>

#include "platform/code_page.h"

namespace {
constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE = 0x7F;

// The console's own controls, which keep their meaning outside too.
bool console_control(unsigned char c) { return c == '\n' || c == '\t' || c == '\b' || c == '\r'; }
}  // namespace

std::string console_utf8(const char* text)
{
    std::string out;
    for (const char* p = text; *p; p++) {
        // A plain char may be signed, so codes from 0x80 up are made unsigned before the range
        // test and the conversion.
        auto c = static_cast<unsigned char>(*p);
        if (console_control(c) || (c >= FIRST_PRINTABLE && c < DELETE))
            out += *p;
        else
            append_code_utf8(c, out);
    }
    return out;
}

std::string text_row_utf8(const uint8_t* cells, int count)
{
    std::string text;
    for (int i = 0; i < count; i++)
        append_code_utf8(cells[i], text);
    // In a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string error_line(const char* text)
{
    std::string line = "skyroam:";
    std::string shown = console_utf8(text);
    bool in_line = false;
    // Scanning bytes is sound here, as UTF-8 uses no byte below 0x80 inside a longer character.
    for (char c : shown) {
        if (console_control(static_cast<unsigned char>(c))) {
            in_line = false;
            continue;
        }
        // A space goes before each run of text, so "a\n\nb" gives "skyroam: a b" and a trailing
        // line end adds nothing.
        if (!in_line)
            line += ' ';
        in_line = true;
        line += c;
    }
    return line + "\n";
}
