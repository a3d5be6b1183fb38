// The headless host: console on standard output, the name on standard
// input, keys and mouse from a replay file, frames written as PNG files.
#include "hosts/headless/host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "hosts/common/console_text.h"
#include "hosts/common/input_to_pc.h"
#include "hosts/common/host_exit.h"
#include "hosts/common/prompt.h"
#include "hosts/common/replay.h"
#include "media/frame_files.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

constexpr int EXIT_SETUP_ERROR = 2;

// The replay file as it is played, and its name; opened at start-up,
// closed once it is used up. A regular file was checked whole before the
// run; anything else (a pipe) is checked as it plays.
ReplayReader replay;
std::string replay_name;

void close_replay()
{
    if (replay.file)
        std::fclose(replay.file);
    replay = ReplayReader();
}

// Asked before each slice whether the run's caller has seen enough; null
// for never. Set at start-up.
bool (*replay_over)();

// Plays the next slice, or "27 0 0" once the replay is used up or the
// caller has seen enough. A bad line ends the run.
void play_slice()
{
    if (replay_over && replay_over()) {
        close_replay();  // the rest is never read
        play_replay_slice(nullptr);
        return;
    }
    ReplaySlice slice;
    std::string error;
    switch (replay.file ? read_replay_slice(replay, slice, error) : ReplayRead::end) {
    case ReplayRead::slice:
        play_replay_slice(&slice);
        return;
    case ReplayRead::bad:
        std::fflush(stdout);
        std::fprintf(stderr, "skyroam: %s: %s\n", replay_name.c_str(), error.c_str());
        std::exit(EXIT_SETUP_ERROR);
    case ReplayRead::end:
        close_replay();
        play_replay_slice(nullptr);
        return;
    }
}

void write_console(const char* text)
{
    std::fputs(console_utf8(text).c_str(), stdout);
}

// Called after each frame shown besides its frame file; set at start-up.
void (*frame_shown)();

void write_frame()
{
    std::string error;
    if (!write_frame_file(error)) {
        std::fflush(stdout);
        std::fprintf(stderr, "skyroam: %s\n", error.c_str());
        std::exit(EXIT_SETUP_ERROR);
    }
    if (frame_shown)
        frame_shown();
}

// The console must have reached standard output: a full disk fails the run.
void shut_down()
{
    close_replay();
    pc_current_folder.clear();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "skyroam: cannot write the console to standard output: %s\n", std::strerror(errno));
        host_failed(EXIT_OUTPUT_FAILED);
    }
}

// The host's hooks, as the options of the run have them; set at start-up.
Host headless_host;

// Opens the replay; a regular file is checked whole first, in one pass
// that keeps one line at a time, so that a bad line anywhere refuses it
// before anything runs. False after a message.
bool open_replay(const std::string& path)
{
    replay_name = path;
    replay.file = std::fopen(path.c_str(), "rb");
    struct stat info;
    std::string why;
    if (!replay.file)
        why = std::strerror(errno);
    else if (fstat(fileno(replay.file), &info) != 0)
        why = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        why = "it is a folder";
    if (!why.empty()) {
        close_replay();
        std::fprintf(stderr, "skyroam: cannot read the replay file %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    if (!S_ISREG(info.st_mode))
        return true;
    ReplaySlice slice;
    std::string error;
    ReplayRead read;
    while ((read = read_replay_slice(replay, slice, error)) == ReplayRead::slice) {
    }
    if (read == ReplayRead::bad || std::fseek(replay.file, 0, SEEK_SET) != 0) {
        std::fprintf(stderr, "skyroam: %s: %s\n", path.c_str(),
                     read == ReplayRead::bad ? error.c_str() : std::strerror(errno));
        close_replay();
        return false;
    }
    replay.line_number = 0;
    return true;
}

}  // namespace

int start_headless_host(const HeadlessOptions& options)
{
    close_replay();
    if (!options.replay.empty() && !open_replay(options.replay))
        return EXIT_SETUP_ERROR;
    if (std::string error; !start_frame_files(options.frames, error)) {
        close_replay();
        std::fprintf(stderr, "skyroam: %s\n", error.c_str());
        return EXIT_SETUP_ERROR;
    }
    frame_shown = options.frame_shown;
    replay_over = options.replay_over;
    headless_host = Host{
        "headless", nullptr, options.console ? write_console : nullptr, write_frame, play_slice, play_slice,
        options.read_line ? options.read_line : stdin_read_line, shut_down, nullptr,
        nullptr,  // no keys of its own: the help screen is the program's alone
    };
    pc_current_folder = options.folder;
    pc_host = &headless_host;
    return 0;
}

bool check_replay_lines(FILE* file, std::string& error)
{
    ReplayReader reader;
    reader.file = file;
    ReplaySlice slice;
    ReplayRead read;
    while ((read = read_replay_slice(reader, slice, error)) == ReplayRead::slice) {
    }
    return read != ReplayRead::bad;
}
