// Arbitrary bytes as a replay file. It is either refused with a message
// naming one of its lines, or every slice survives being written out and
// read back, and the headless host plays it to the end through the real
// frame loop (an empty scene, so the passes are quick). Read a line at a
// time, as the host reads it, the file gives the same slices or refusal.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/mouse_camera.h"
#include "app/viewer.h"
#include "display/video.h"
#include "fuzz_support.h"
#include "hosts/headless/host.h"
#include "hosts/common/host_exit.h"
#include "hosts/common/replay.h"
#include "platform/pc_host.h"
#include "scene/tables.h"
#include "scene/trig.h"

namespace {

constexpr uint8_t KEY_ESCAPE = 27;
constexpr int FIRST_LINE = 1;
const std::string LINE_PREFIX = "line ";

// The replay file the headless host reads; made once at start.
std::string replay_path;

// The headless host with its console silenced and its hooks counted; the
// slices it plays are its own.
Host counted_host;
const Host* headless_host;
size_t slices_played;
size_t frames_shown;

void count_tick()
{
    slices_played++;
    headless_host->input_tick();
}

void count_wait()
{
    slices_played++;
    headless_host->wait_for_key();
}

void count_frame() { frames_shown++; }

size_t line_count(const std::string& text)
{
    size_t lines = std::count(text.begin(), text.end(), '\n');
    return lines + (!text.empty() && text.back() != '\n');
}

void check_refusal(const std::string& text, const std::string& error)
{
    fuzz::require(error.compare(0, LINE_PREFIX.size(), LINE_PREFIX) == 0, "a refusal starts with \"line \"");
    size_t colon = error.find(": ", LINE_PREFIX.size());
    fuzz::require(colon != std::string::npos && colon + 2 < error.size(), "a refusal says what is wrong");
    std::string number = error.substr(LINE_PREFIX.size(), colon - LINE_PREFIX.size());
    fuzz::require(!number.empty() && number.size() < 10 && number.find_first_not_of("0123456789") == std::string::npos,
                  "a refusal names its line by number");
    size_t line = std::stoul(number);
    fuzz::require(line >= FIRST_LINE && line <= line_count(text), "the named line is in the file");
    fuzz::require(error.find('\n') == std::string::npos, "a refusal is one line");
}

void check_round_trip(const ReplaySlice& slice)
{
    std::vector<ReplaySlice> again;
    std::string error;
    fuzz::require(parse_replay(format_replay_slice(slice), again, error), "a written slice reads back");
    fuzz::require(again.size() == 1 && again[0].keys == slice.keys && again[0].horizontal == slice.horizontal &&
                      again[0].vertical == slice.vertical,
                  "a written slice reads back the same");
}

void write_replay(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(replay_path.c_str(), "wb");
    fuzz::require(file != nullptr, "the replay file opens");
    fuzz::require(std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0, "the replay file is written");
}

// Slices that must be played before the run can end: up to the first one
// that types ESC, or all of them and the ESC the host adds after the end.
size_t slices_before_end(const std::vector<ReplaySlice>& slices)
{
    for (size_t i = 0; i < slices.size(); i++)
        if (std::find(slices[i].keys.begin(), slices[i].keys.end(), KEY_ESCAPE) != slices[i].keys.end())
            return i + 1;
    return slices.size() + 1;
}

void play(const std::vector<ReplaySlice>& slices)
{
    HeadlessOptions options;
    options.replay = replay_path;
    fuzz::require(start_headless_host(options) == 0, "the headless host takes a replay that parses");
    headless_host = pc_host;
    counted_host = *pc_host;
    counted_host.console_written = nullptr;
    counted_host.frame_presented = count_frame;
    counted_host.input_tick = count_tick;
    counted_host.wait_for_key = count_wait;
    pc_host = &counted_host;
    slices_played = 0;
    frames_shown = 0;

    pc_reset_input();
    init_camera();
    mouse_turn = 0;
    mouse_move = 0;
    climb_rate = 0;
    flight_key = 0;
    quit_requested = 0;
    run_viewer();
    stop_host();

    fuzz::require(quit_requested == 1, "the run ends by ESC");
    fuzz::require(camera.z >= height_floor && camera.z <= HEIGHT_CEILING, "the height stays within its limits");
    fuzz::require(signed_pitch(camera.pitch) >= -PITCH_DOWN_LIMIT && signed_pitch(camera.pitch) <= PITCH_UP_LIMIT,
                  "the pitch stays within its limits");
    fuzz::require(slices_played >= slices_before_end(slices), "the replay is played to its end");
    fuzz::require(frames_shown >= 2, "the first frame and the ESC pass's frame are shown");
}

void remove_replay() { std::remove(replay_path.c_str()); }

// The file read as the host reads it, a line at a time, gives what the
// whole text parsed gives: the same slices, or the same refusal.
void check_reader(bool parsed, const std::vector<ReplaySlice>& slices, const std::string& error)
{
    ReplayReader reader;
    reader.file = std::fopen(replay_path.c_str(), "rb");
    fuzz::require(reader.file != nullptr, "the replay file opens");
    ReplaySlice slice;
    std::string read_error;
    size_t count = 0;
    ReplayRead read;
    while ((read = read_replay_slice(reader, slice, read_error)) == ReplayRead::slice) {
        fuzz::require(count < slices.size() && slices[count].keys == slice.keys &&
                          slices[count].horizontal == slice.horizontal && slices[count].vertical == slice.vertical,
                      "the line reader gives the slices of the whole text, in order");
        count++;
    }
    std::fclose(reader.file);
    fuzz::require(parsed ? read == ReplayRead::end && count == slices.size() : read == ReplayRead::bad && read_error == error,
                  "the line reader ends or refuses where the whole text does, with the same message");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/skyroam-fuzz-replay-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    fuzz::require(fd >= 0, "a temporary replay file can be made");
    close(fd);
    replay_path = name.data();
    std::atexit(remove_replay);
    build_row_table();
    build_trig_tables();
    clear_scene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ReplaySlice> slices;
    std::string error;
    bool parsed = parse_replay(text, slices, error);
    write_replay(data, size);
    check_reader(parsed, slices, error);
    if (!parsed) {
        check_refusal(text, error);
        return 0;
    }
    fuzz::require(slices.size() <= line_count(text), "at most one slice per line");
    for (const ReplaySlice& slice : slices)
        check_round_trip(slice);
    play(slices);
    return 0;
}
