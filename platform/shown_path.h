// A path or a name as a message may show it.
#pragma once

#include <string>

// A path or a name for a message or a note: control characters as \xNN, so
// that a file's name cannot drive the terminal or end a line.
std::string shown_path(const std::string& path);
