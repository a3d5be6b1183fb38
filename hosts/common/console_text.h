// The console's text (code page codes) for the world outside the PC.
#pragma once

#include <cstdint>
#include <string>

// shown_path, for the names in the hosts' messages.
#include "platform/shown_path.h"

// Console text as UTF-8 for a terminal or a file: line ends, tabs and
// backspaces as they are, every other code as the character it shows, so
// that nothing in it drives a terminal.
std::string console_utf8(const char* text);

// A row of text screen cells as UTF-8 without its trailing blanks: each
// code as the character of the code page it stands for, one column each.
std::string text_row_utf8(const uint8_t* cells, int count);

// A failure line of the program for standard error: "skyroam: ", then its
// lines joined into one, with a line end.
std::string error_line(const char* text);
