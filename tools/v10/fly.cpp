// v10 fly: a replay flown through a model by the viewer itself, in the
// headless host, and the frames it shows written as an animated GIF or as
// the indexed PNG frames of SKYROAM_FRAMES.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/viewer.h"
#include "hosts/headless/host.h"
#include "media/frame_files.h"
#include "media/gif.h"
#include "media/gif_timing.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "platform/regular_file.h"
#include "platform/shown_path.h"
#include "tools/model/command_files.h"
#include "tools/model/counted.h"
#include "tools/model/model.h"
#include "tools/model/safe_reads.h"
#include "tools/v10/cli.h"
#include "tools/v10/commands.h"
#include "tools/v10/signal_cleanup.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* USAGE =
    "Usage: v10 fly MODEL.v10 REPLAY -o OUT.gif|-|DIR/ [--from N] [--to N] [--every K] [--scale S] [--aspect]\n"
    "\n"
    "Flies REPLAY through MODEL with the viewer's own frame loop and camera, as\n"
    "SKYROAM_HOST=headless does: the viewer starts in MODEL's folder and is given\n"
    "MODEL's name at the prompt; REPLAY is the headless host's input, as\n"
    "SKYROAM_RECORD writes it, whose first line leaves the help screen. Pass 0 is\n"
    "the first frame of the flight, frame-000000.png of SKYROAM_FRAMES.\n"
    "  -o OUT.gif   an animated GIF at the flight's own speed, 70.086 passes a\n"
    "               second, at most 50 frames a second (the pass nearest each);\n"
    "               -o - writes it to standard output, and a device or FIFO\n"
    "               is written through\n"
    "  -o DIR/      each frame as DIR/frame-NNNNNN.png, NNNNNN its pass, an 8-bit\n"
    "               indexed PNG with the palette of that moment\n"
    "  --from N     the first pass written (default 0)\n"
    "  --to N       the last pass written (default: the end of the flight)\n"
    "  --every K    every K-th pass from --from on (default 1)\n"
    "  --scale S    each pixel as S x S pixels, S = 1 to 4 (default 1)\n"
    "  --aspect     the 4:3 shape of the window's picture: 320 x 240 at scale 1\n";

constexpr const char* COMMAND = "fly";
constexpr int CRT_HEIGHT = 240;  // 4:3 at 320 columns
constexpr int MAX_SCALE = 4;
constexpr long long MAX_PASS = 2000000000;
constexpr int MIB_SHIFT = 20;
constexpr size_t MAX_REPLAY_BYTES = size_t{256} << MIB_SHIFT;
// Passes between two progress lines, when standard error is a terminal.
constexpr int64_t PROGRESS_PASSES = 500;
constexpr double BYTES_PER_KB = 1e3;
constexpr double BYTES_PER_MB = 1e6;

struct Options {
    std::string model, replay, output;
    bool to_folder = false;
    int64_t from = 0, to = MAX_PASS;
    int every = 1;
    int scale = 1;
    bool aspect = false;
};

// The options of the run; set by v10_fly before the flight.
Options options;
// The name typed at the prompt.
std::string typed_name;
// Passes seen so far, candidates (passes that may be written) seen, and
// the first failure, if any; written as frames are presented.
int64_t passes_seen, candidates_seen;
std::string failure;
// The GIF, its grid of moments and the start of its last frame.
GifWriter gif;
// The private folder the GIF is made in before it is written where -o
// points; made by make_gif_folder, removed by remove_gif_folder.
std::string gif_folder;
GifTiming timing;
int64_t last_start_cs;
// The frame at the output's size, and the source row of each of its rows.
std::vector<uint8_t> scaled;
std::vector<int> source_row;
int out_width, out_height;
// Frames written into the folder.
int64_t files_written;
// Whether the pass reached is shown as the flight goes (standard error is
// a terminal).
bool show_progress;

int usage_error(const std::string& why) { return ::usage_error(COMMAND, why, USAGE); }

bool ends_with_gif(const std::string& path)
{
    return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".gif") == 0;
}

// Standard output, or an existing device or FIFO: the GIF is written
// through it rather than made in its place.
bool written_through(const std::string& path)
{
    struct stat info;
    return path == "-" || (stat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)));
}

// Nearest-neighbour enlargement: whole multiples across, and down the same
// or, for the 4:3 shape, the source row under the middle of each row.
void prepare_scaling()
{
    out_width = GRAPHICS_WIDTH * options.scale;
    out_height = (options.aspect ? CRT_HEIGHT : GRAPHICS_HEIGHT) * options.scale;
    source_row.resize(out_height);
    for (int y = 0; y < out_height; y++)
        source_row[y] = (2 * y + 1) * GRAPHICS_HEIGHT / (2 * out_height);
    scaled.resize(static_cast<size_t>(out_width) * out_height);
}

const uint8_t* output_frame()
{
    if (options.scale == 1 && !options.aspect)
        return pc_display_ram;
    for (int y = 0; y < out_height; y++) {
        const uint8_t* from = pc_display_ram + source_row[y] * GRAPHICS_WIDTH;
        uint8_t* to = &scaled[static_cast<size_t>(y) * out_width];
        if (y > 0 && source_row[y] == source_row[y - 1]) {
            std::memcpy(to, to - out_width, out_width);
            continue;
        }
        for (int x = 0; x < GRAPHICS_WIDTH; x++)
            std::memset(to + x * options.scale, from[x], options.scale);
    }
    return scaled.data();
}

bool write_frame_png(int64_t pass, const uint8_t* pixels, std::string& error)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(pass));
    std::string path = (fs::path(options.output) / name).string();
    remove_on_signal(path + ".part");  // write_whole_frame's partial file
    bool ok = write_whole_frame(path, pixels, out_width, out_height, error);
    remove_nothing_on_signal();
    if (!ok)
        return false;
    files_written++;
    return true;
}

void frame_presented()
{
    int64_t pass = passes_seen++;
    if (show_progress && pass % PROGRESS_PASSES == 0)
        std::fprintf(stderr, "\rv10 fly: pass %lld", static_cast<long long>(pass));
    if (!failure.empty() || pass < options.from || pass > options.to || (pass - options.from) % options.every)
        return;
    int64_t candidate = (pass - options.from) / options.every;
    candidates_seen = candidate + 1;
    std::string error;
    bool ok = true;
    if (options.to_folder) {
        ok = write_frame_png(pass, output_frame(), error);
    } else if (int64_t start; gif_timing_keeps(timing, candidate, start)) {
        ok = gif_add_frame(gif, output_frame(), pc_dac, start, error);
        last_start_cs = start;
    }
    if (!ok)
        failure = error;
}

// Past --to the flight is over: the rest of the replay is not read, and
// the viewer is given ESC in its place.
bool flight_over() { return passes_seen > options.to; }

size_t answer_prompt(char* buffer, size_t size)
{
    if (size > 0) {
        size_t n = std::min(typed_name.size(), size - 1);
        std::memcpy(buffer, typed_name.data(), n);
        buffer[n] = 0;
    }
    return typed_name.size();
}

int parse_arguments(int argc, char** argv)
{
    bool to_given = false;
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i];
        auto number = [&](long long low, long long high, long long& value) {
            return i + 1 < argc && parse_int_argument(argv[++i], low, high, value);
        };
        long long value;
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return -1;
        } else if (a == "-o") {
            if (i + 1 >= argc)
                return usage_error("-o needs OUT.gif or a folder DIR/");
            options.output = argv[++i];
        } else if (a == "--from" || a == "--to") {
            if (!number(0, MAX_PASS, value))
                return usage_error(a + " takes a pass number from 0 on");
            (a == "--from" ? options.from : options.to) = value;
            to_given |= a == "--to";
        } else if (a == "--every") {
            if (!number(1, MAX_PASS, value))
                return usage_error("--every takes a whole number from 1 on");
            options.every = static_cast<int>(value);
        } else if (a == "--scale") {
            if (!number(1, MAX_SCALE, value))
                return usage_error("--scale takes 1, 2, 3 or 4");
            options.scale = static_cast<int>(value);
        } else if (a == "--aspect") {
            options.aspect = true;
        } else if (!a.empty() && a[0] == '-') {
            return usage_error("unknown option " + a);
        } else if (options.model.empty()) {
            options.model = a;
        } else if (options.replay.empty()) {
            options.replay = a;
        } else {
            return usage_error("more than a model and a replay named");
        }
    }
    if (options.model.empty() || options.replay.empty())
        return usage_error("name a model and a replay");
    if (options.output.empty())
        return usage_error("no output: give -o OUT.gif or -o DIR/");
    struct stat info;
    options.to_folder = options.output.back() == '/' ||
                        (stat(options.output.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
    if (!options.to_folder && !written_through(options.output) && !ends_with_gif(options.output))
        return usage_error("-o takes a file ending in .gif, - for standard output, or a folder ending in /");
    if (to_given && options.to < options.from)
        return usage_error("--to comes before --from");
    return 0;
}

// The folder for the frames: made when missing (its parent must exist).
bool prepare_folder(std::string& error)
{
    std::string folder = options.output;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write frames into " + folder + ": " +
                (stat(folder.c_str(), &info) != 0 ? std::strerror(errno) : "not a writable folder");
        return false;
    }
    return true;
}

// Runs the viewer over the headless host with this command's hooks, in
// the model's folder. Returns 0, or the headless host's exit status.
int fly(const std::string& replay_path, const std::string& model_folder)
{
    HeadlessOptions flight;
    flight.replay = replay_path;
    flight.folder = model_folder;
    flight.console = false;
    flight.read_line = answer_prompt;
    flight.frame_shown = frame_presented;
    flight.replay_over = flight_over;
    int status = start_headless_host(flight);
    if (status == 0) {
        skyroam_main();
        stop_host();
    }
    return status;
}

// A size as people read it: kB below a megabyte, MB from there.
std::string shown_size(int64_t bytes)
{
    char text[32];
    if (bytes < BYTES_PER_MB)
        std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / BYTES_PER_KB);
    else
        std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / BYTES_PER_MB);
    return text;
}


// Where the GIF is made whole before it is where -o points: at the output
// itself (a link's target for a link), under a temporary name that is then
// renamed; or, for standard output, a device or a FIFO, in a private folder,
// then written through.
bool make_gif_path(std::string& path, std::string& error)
{
    if (!written_through(options.output)) {
        std::string target;
        if (!follow_links(options.output, target)) {
            error = "cannot write " + options.output + ": " + std::strerror(errno);
            return false;
        }
        path = fs::absolute(target).string();
        return true;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/v10-fly-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        error = "cannot make a folder for the GIF in " + pattern.substr(0, pattern.rfind('/')) + ": " +
                std::strerror(errno);
        return false;
    }
    gif_folder = pattern;
    path = gif_folder + "/flight.gif";
    return true;
}

void remove_gif_folder()
{
    if (gif_folder.empty())
        return;
    std::error_code ignored;
    fs::remove_all(gif_folder, ignored);
    gif_folder.clear();
}

// Abandons the GIF and what was made for it.
void abandon_gif()
{
    gif_abandon(gif);
    remove_gif_folder();
    remove_nothing_on_signal();
}

// Writes a GIF made in the private folder where -o points.
OutputResult deliver_gif(std::string& error)
{
    if (gif_folder.empty())
        return OutputResult::written;  // made in place
    std::string bytes;
    OutputResult result = read_regular_file(gif.path, SIZE_MAX, bytes, error)
                              ? write_output(options.output, bytes, error)
                              : OutputResult::failed;
    remove_gif_folder();
    return result;
}

// Reads the replay through once, a line at a time, as the headless host
// will: a regular file within MAX_REPLAY_BYTES whose every line is a slice.
// False with the refusal's text; bad_line says it is a line of the file.
bool check_replay(const std::string& path, std::string& error, bool& bad_line)
{
    bad_line = false;
    RegularFile opened = open_regular_file(path.c_str());
    std::string why;
    if (opened.fd < 0 && opened.error != 0)
        why = opened.error == ENOENT ? "it does not exist" : std::strerror(opened.error);
    else if (opened.fd < 0)
        why = S_ISDIR(opened.info.st_mode) ? "it is a folder" : "it is not a regular file";
    else if (static_cast<unsigned long long>(opened.info.st_size) > MAX_REPLAY_BYTES)
        why = "it is larger than " + std::to_string(MAX_REPLAY_BYTES >> MIB_SHIFT) + " MiB";
    FILE* file = why.empty() ? fdopen(opened.fd, "rb") : nullptr;
    if (!file) {
        if (why.empty())
            why = std::strerror(errno);
        if (opened.fd >= 0)
            close(opened.fd);
        error = "cannot read " + shown_path(path) + ": " + why;
        return false;
    }
    note_input_file(fileno(file), path);  // no output may replace the replay
    bool good = check_replay_lines(file, error);
    std::fclose(file);
    bad_line = !good;
    return good;
}

}  // namespace

int v10_fly(int argc, char** argv)
{
    if (int status = parse_arguments(argc, argv); status != 0)
        return status < 0 ? EXIT_OK : status;

    // Loading the model as an input notes it too, so no output replaces it;
    // it says why it does not load as the other commands do.
    std::string error;
    if (!load_v10_input(options.model, error))
        return refuse(COMMAND, options.model + ": " + error);
    // The replay is checked whole before anything is written, a line at a
    // time: memory does not grow with its length.
    if (bool bad_line; !check_replay(options.replay, error, bad_line)) {
        if (!bad_line)
            return refuse(COMMAND, error);
        std::fprintf(stderr, "v10 %s: %s: %s\n", COMMAND, shown_path(options.replay).c_str(), error.c_str());
        return EXIT_USAGE;
    }
    if (!options.to_folder)
        if (OutputResult checked = check_output(options.output, error); checked != OutputResult::written)
            return output_exit_status(COMMAND, checked, error);

    prepare_scaling();
    if (options.to_folder)
        options.output = fs::absolute(options.output).string();
    std::string gif_path;
    if (options.to_folder ? !prepare_folder(error)
                          : !make_gif_path(gif_path, error) || !gif_open(gif, gif_path, out_width, out_height, error)) {
        remove_gif_folder();
        return refuse(COMMAND, error);
    }
    if (!options.to_folder)
        remove_on_signal(gif.partial_path, gif_folder.empty() ? "" : gif.path, gif_folder);
    timing = gif_timing(options.every);
    fs::path model = options.model;
    typed_name = model.filename().string();
    show_progress = isatty(STDERR_FILENO);

    int status = fly(fs::absolute(options.replay).string(), model.parent_path().string());
    if (show_progress)
        std::fputs("\r\033[K", stderr);
    if (status != 0 && failure.empty()) {
        abandon_gif();
        return status;  // the headless host has said why
    }
    if (failure.empty() && candidates_seen == 0)
        failure = "the flight has " + std::to_string(passes_seen) + " passes, none from pass " +
                  std::to_string(options.from) + " on: nothing written";
    if (!failure.empty()) {
        abandon_gif();
        return refuse(COMMAND, failure);
    }
    if (options.to_folder) {
        std::printf("%s: %s\n", shown_path(options.output).c_str(), counted(files_written, "frame", "frames").c_str());
        return EXIT_OK;
    }
    // The GIF ends where the flight does: the last kept pass is shown until
    // the last pass written is over, not for --every passes past it.
    int64_t passes_flown = std::min(passes_seen - 1, options.to) - options.from + 1;
    int64_t end_cs = gif_timing_end_cs(gif_timing(1), passes_flown, last_start_cs);
    if (!gif_finish(gif, end_cs, error)) {
        remove_gif_folder();
        remove_nothing_on_signal();
        return refuse(COMMAND, error);
    }
    int written = output_exit_status(COMMAND, deliver_gif(error), error);
    remove_nothing_on_signal();
    if (written)
        return written;
    // The summary stays off standard output when the GIF went there.
    std::fprintf(options.output == "-" ? stderr : stdout, "%s: %s in %.2f s, %s stored, %s\n",
                output_name(options.output).c_str(),
                counted(passes_flown, "pass", "passes").c_str(), static_cast<double>(end_cs) / 100,
                counted(gif.frames, "frame", "frames").c_str(), shown_size(gif.bytes).c_str());
    return EXIT_OK;
}
