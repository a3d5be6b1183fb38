// A count with the word for what it counts, as every message of the tools
// writes it.
#pragma once

#include <cstddef>
#include <string>

// "1 vertex", "3 vertices".
std::string counted(size_t n, const char* one, const char* many);
