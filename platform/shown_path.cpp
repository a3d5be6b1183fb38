// Paths and names in messages, the hosts' and the tools' alike.
#include "platform/shown_path.h"

#include <cstdio>

namespace {
constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE = 0x7F;
}  // namespace

std::string shown_path(const std::string& path)
{
    std::string shown;
    for (char c : path) {
        auto b = static_cast<unsigned char>(c);
        if (b >= FIRST_PRINTABLE && b != DELETE) {
            shown += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
        shown += escaped;
    }
    return shown;
}
