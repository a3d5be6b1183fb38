// A row of the text screen as text, for the tests of what reaches it.
#pragma once

#include <string>

#include "platform/pc_host.h"

// Row `row` of the text screen without its trailing blanks.
inline std::string screen_row(int row)
{
    std::string text(reinterpret_cast<const char*>(pc_text_screen.cells[row]), TEXT_COLUMNS);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}
