// Small helpers the v10 subcommands share: numbers from arguments and the
// one-line messages.
#pragma once

#include <string>

// "1 vertex", "3 vertices": a count with the word for it.
std::string counted(size_t n, const char* one, const char* many);

// A whole number from start..end, or false. long long holds every range a
// command takes (up to 4294967295) on every target, where long may not.
bool parse_int_argument(const char* text, long long start, long long end, long long& out);

// A finite number above zero, or false.
bool parse_positive_number(const char* text, double& out);

// Prints "v10 COMMAND: why" and the command's usage on standard error and
// returns the usage exit status.
int usage_error(const char* command, const std::string& why, const char* usage);

// Prints "v10 COMMAND: what" on standard error and returns the refusal exit status.
int refuse(const char* command, const std::string& what);
