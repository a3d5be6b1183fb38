// v10: make, inspect and picture V10 model files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "skyroam_version.h"
#include "tools/v10/commands.h"

namespace {

// Looks up the first argument in a table of commands and runs the match, whose return value
// becomes the exit status once standard output has been flushed and checked. The usage text is
// printed from the same table, so a new row is both listed and runnable. A missing or unknown
// command gets a message on standard error and EXIT_USAGE.
constexpr const char* TRY_HELP = "Try 'v10 --help'.\n";

struct Command {
    // The word matched against argv[1], and also the name shown in the usage and in output errors.
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

constexpr Command COMMANDS[] = {
    {"render", v10_render, "draw a model from a camera into a PNG or raw frame"},
    {"city", v10_city, "build a procedural city"},
    {"import", v10_import, "convert an OBJ, glTF, GLB, STL or PLY model into a V10 file"},
    {"from-obj", v10_from_obj, "convert a Wavefront OBJ model into a V10 file"},
    {"to-obj", v10_to_obj, "write a V10 model as Wavefront OBJ, with materials"},
    {"info", v10_info, "show what a V10 file holds and check it as the viewer does"},
    {"fly", v10_fly, "fly a replay through a model into an animated GIF or PNG frames"},
};

void print_usage(FILE* out)
{
    std::fputs("Usage: v10 COMMAND [ARGS...]\n       v10 --version\n\nCommands:\n", out);
    for (const Command& c : COMMANDS)
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fputs("\n'v10 COMMAND --help' describes each command.\n", out);
}

// What standard output was given must have reached it: a full disk or a
// closed pipe turns a success into a failure, with a message.
int checked_output(const char* who, int status)
{
    // Output is buffered, so a failed write may first show at the flush; ferror catches one that
    // failed earlier.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", who, std::strerror(errno));
    // A command that had already failed keeps its own status.
    return status == EXIT_OK ? EXIT_REFUSED : status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "v10: no command named\n%s", TRY_HELP);
        return EXIT_USAGE;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
        print_usage(stdout);
        return checked_output("v10", EXIT_OK);
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("v10 (SKYROAM) %s\n", SKYROAM_VERSION);
        return EXIT_OK;
    }
    // The command sees only the words after its name: "v10 city --seed 3" has argc 4, so city gets
    // argc 2 and argv[0] is "--seed".
    for (const Command& c : COMMANDS)
        if (std::strcmp(argv[1], c.name) == 0)
            return checked_output((std::string("v10 ") + c.name).c_str(), c.run(argc - 2, argv + 2));
    std::fprintf(stderr, "v10: unknown command '%s'\n%s", argv[1], TRY_HELP);
    return EXIT_USAGE;
}
