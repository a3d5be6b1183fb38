// Argument and file helpers of the v10 subcommands.
#include "tools/v10_cli.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "hosts/shared/console_text.h"
#include "tools/v10_commands.h"

// Turns argument text into range-checked numbers, and failures into a standard error line plus an
// exit status that a subcommand can return directly. The parsers write out only on success, so a
// failed call leaves the caller's value alone.
std::string counted(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool parse_int_argument(const char* text, long long start, long long end, long long& out)
{
    char* stop = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject good input.
    errno = 0;
    long long v = std::strtoll(text, &stop, 10);
    // Empty text leaves stop at text and "12x" leaves it on the x; both fail.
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
    std::fprintf(stderr, "v10 %s: %s\n%s", command, shown_path(why).c_str(), usage);
    return EXIT_USAGE;
}

int refuse(const char* command, const std::string& what)
{
    // Names in it are the user's: none may drive the terminal.
    std::fprintf(stderr, "v10 %s: %s\n", command, shown_path(what).c_str());
    return EXIT_REFUSED;
}
