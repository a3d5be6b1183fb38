// Text between the PC's code page and the UTF-8 of the world outside.
#include "platform/code_page.h"

// Converts one character per pass and advances by the bytes it took, so next_character must return
// at least 1 or the loop never ends.
std::string code_page_text(const char* text, size_t size)
{
    std::string codes;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t at = 0; at < size;) {
        uint8_t code;
        at += next_character(p + at, size - at, code);
        codes += static_cast<char>(code);
    }
    return codes;
}

void append_code_utf8(uint8_t code, std::string& out)
{
    // Code 0 comes out as a space, whatever the table holds for it.
    char32_t c = code == 0 ? U' ' : CODEPAGE_437[code];
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Three bytes reach up to U+FFFF, enough for this code page: U+2588 becomes E2 96 88.
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
