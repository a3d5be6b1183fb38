// Argument and file helpers of the v10 subcommands.
#include "tools/v10_cli.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "tools/v10_commands.h"
#include "tools/v10_files.h"

bool read_whole_file(const std::string& path, size_t max_bytes, std::string& bytes, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        error = "cannot read " + path + ": it is a folder";
        return false;
    }
    note_input_file(fileno(file), path);
    bytes.clear();
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (bytes.size() + n > max_bytes) {
            std::fclose(file);
            error = path + " is larger than " + std::to_string(max_bytes >> 20) + " MiB";
            return false;
        }
        bytes.append(buffer, n);
    }
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool parse_int_argument(const char* text, long start, long end, long& out)
{
    char* stop = nullptr;
    errno = 0;
    long v = std::strtol(text, &stop, 10);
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
    std::fprintf(stderr, "v10 %s: %s\n%s", command, why.c_str(), usage);
    return EXIT_USAGE;
}

int refuse(const char* command, const std::string& what)
{
    std::fprintf(stderr, "v10 %s: %s\n", command, what.c_str());
    return EXIT_REFUSED;
}
