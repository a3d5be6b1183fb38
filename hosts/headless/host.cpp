// The headless host: console on standard output, the name on standard
// input, keys and mouse from a replay file, frames written as PNG files.
#include "hosts/headless/host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "hosts/shared/console_text.h"
#include "hosts/shared/frame_files.h"
#include "hosts/shared/prompt.h"
#include "hosts/shared/replay.h"
#include "platform/pc.h"
#include "platform/pc_inside.h"

namespace {

constexpr uint8_t KEY_ESCAPE = 27;
constexpr int EXIT_SETUP_ERROR = 2;

// The parsed replay and the next slice to play; set at start-up.
std::vector<ReplaySlice> replay;
size_t replay_next;

// Plays the next slice, or "27 0 0" once the replay is used up.
void play_slice()
{
    if (replay_next < replay.size()) {
        const ReplaySlice& slice = replay[replay_next++];
        for (uint8_t key : slice.keys)
            pc_push_key(key);
        pc_add_mouse_motion(slice.horizontal, slice.vertical);
    } else {
        pc_push_key(KEY_ESCAPE);
    }
}

void write_console(const char* text)
{
    std::fputs(console_utf8(text).c_str(), stdout);
}

void write_frame()
{
    std::string error;
    if (!write_frame_file(error)) {
        std::fflush(stdout);
        std::fprintf(stderr, "skyroam: %s\n", error.c_str());
        std::exit(EXIT_SETUP_ERROR);
    }
}

// The name from the command line, or else a line of standard input; echoed
// either way, as the console echoes what is typed.
size_t read_stdin_line(char* buffer, size_t size)
{
    std::fflush(stdout);
    size_t length = 0;
    if (type_waiting_name(buffer, size, length))
        return length;
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';) {
        if (length + 1 < size)
            buffer[length] = static_cast<char>(c);
        length++;
    }
    if (size > 0)
        buffer[length < size ? length : size - 1] = 0;
    echo_line(buffer, size > 0 ? std::strlen(buffer) : 0);
    return length;
}

void shut_down() { std::fflush(stdout); }

const Host HEADLESS_HOST = {
    "headless", nullptr, write_console, write_frame, play_slice, play_slice, read_stdin_line, shut_down, nullptr,
};

bool read_whole_file(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return !in.bad();
}

}  // namespace

int start_headless_host()
{
    replay.clear();
    replay_next = 0;
    if (const char* path = std::getenv("SKYROAM_REPLAY"); path && *path) {
        std::string text, error;
        struct stat info;
        if (stat(path, &info) != 0 || S_ISDIR(info.st_mode) || !read_whole_file(path, text)) {
            std::fprintf(stderr, "skyroam: cannot read the replay file %s: %s\n", path,
                         S_ISDIR(info.st_mode) ? "it is a folder" : std::strerror(errno));
            return EXIT_SETUP_ERROR;
        }
        if (!parse_replay(text, replay, error)) {
            std::fprintf(stderr, "skyroam: %s: %s\n", path, error.c_str());
            return EXIT_SETUP_ERROR;
        }
    }
    if (std::string error; !start_frame_files(error)) {
        std::fprintf(stderr, "skyroam: %s\n", error.c_str());
        return EXIT_SETUP_ERROR;
    }
    pc_host = &HEADLESS_HOST;
    return 0;
}
