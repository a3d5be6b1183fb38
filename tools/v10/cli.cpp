// Argument, message and exit status helpers of the v10 subcommands.
#include "tools/v10/cli.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/shown_path.h"
#include "tools/v10/commands.h"

bool parse_int_argument(const char* text, long long start, long long end, long long& out)
{
    char* stop = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &stop, 10);
    if (stop == text || *stop || errno == ERANGE || v < start || v > end)
        return false;
    out = v;
    return true;
}

bool parse_positive_number(const char* text, double& out)
{
    char* stop = nullptr;
    errno = 0;
    double v = std::strtod(text, &stop);
    if (stop == text || *stop || errno == ERANGE || !std::isfinite(v) || v <= 0)
        return false;
    out = v;
    return true;
}

int usage_error(const char* command, const std::string& why, const char* usage)
{
    // One line and where to read more, as GNU tools do: the whole usage is
    // what --help prints, and it would bury the line.
    static_cast<void>(usage);
    std::fprintf(stderr, "v10 %s: %s\nTry 'v10 %s --help'.\n", command, shown_path(why).c_str(), command);
    return EXIT_USAGE;
}

int refuse(const char* command, const std::string& what)
{
    // Names in it are the user's: none may drive the terminal.
    std::fprintf(stderr, "v10 %s: %s\n", command, shown_path(what).c_str());
    return EXIT_REFUSED;
}

int output_exit_status(const char* command, OutputResult result, const std::string& error)
{
    if (result == OutputResult::written)
        return EXIT_OK;
    std::fprintf(stderr, "v10 %s: %s\n", command, shown_path(error).c_str());
    return result == OutputResult::is_an_input ? EXIT_USAGE : EXIT_REFUSED;
}
