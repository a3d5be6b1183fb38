// Small helpers the v10 subcommands share: numbers from arguments, the
// one-line messages and the exit status of an output.
#pragma once

#include <string>

#include "tools/model/command_files.h"

// A whole number from start..end, or false. long long holds every range a
// command takes (up to 4294967295) on every target, where long may not.
bool parse_int_argument(const char* text, long long start, long long end, long long& out);

// A finite number above zero, or false.
bool parse_positive_number(const char* text, double& out);

// Prints "v10 COMMAND: why" and "Try 'v10 COMMAND --help'." on standard
// error and returns the usage exit status. usage is the command's usage
// text, which its --help prints.
int usage_error(const char* command, const std::string& why, const char* usage);

// Prints "v10 COMMAND: what" on standard error and returns the refusal exit status.
int refuse(const char* command, const std::string& what);

// The exit status for a result: 0 when written; otherwise, after printing
// "v10 COMMAND: error", 2 for an output that is an input and 1 for a write
// that failed.
int output_exit_status(const char* command, OutputResult result, const std::string& error);
