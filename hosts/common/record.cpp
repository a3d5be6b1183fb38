// Writing delivered input as replay lines.
#include "hosts/common/record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "hosts/common/replay.h"

namespace {

constexpr mode_t ORDINARY_FILE_MODE = 0666;  // less the umask, as fopen would make it
constexpr const char* RECORD_HEADER =
    "# SKYROAM input, one slice per line: KEYS H V\n"
    "# Replay: SKYROAM_HOST=headless SKYROAM_REPLAY=THIS_FILE skyroam, with the\n"
    "# line typed at the prompt (below) on standard input.\n";

struct PendingSlice {
    ReplaySlice slice;
    std::vector<bool> dropped;  // per key: consumed by the line editor
    int unconsumed = 0;         // keys still in the queue
    bool waited = false;        // made at a key wait
    bool ended = false;
};

// The record file and its name, or -1; opened by record_open, closed by
// record_close or at the first write that fails.
int record_fd = -1;
std::string record_path;
// Bytes of whole lines written so far, and whether a write failed; set by
// write_lines.
uint64_t record_bytes;
bool record_failed;
// Slices not yet written, oldest first; the last one is still open.
std::deque<PendingSlice> pending;
// Serial number of pending.front(); slices are numbered from 0.
uint64_t first_serial;
// The slice of each key still in the queue, in queue order.
std::deque<std::pair<uint64_t, size_t>> queued_keys;
// True between the start and the end of line input.
bool in_line_input;
// Motion of slices left out, added to the next slice written.
int64_t carried_horizontal, carried_vertical;

int32_t clamp_32(int64_t v)
{
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Notes the keys consumed since the last look, oldest first.
void account_consumed(int keys_waiting)
{
    while (queued_keys.size() > static_cast<size_t>(keys_waiting < 0 ? 0 : keys_waiting)) {
        auto [serial, index] = queued_keys.front();
        queued_keys.pop_front();
        PendingSlice& p = pending[serial - first_serial];
        p.unconsumed--;
        if (in_line_input)
            p.dropped[index] = true;
    }
}

// Stops recording after a failure, saying so; what was written stays,
// cut back to its last whole line where it can be, so that a cut record
// never ends in a wrong slice.
void stop_recording(int error)
{
    int cut = ftruncate(record_fd, static_cast<off_t>(record_bytes));  // a pipe or a device keeps what it took
    (void)cut;
    close(record_fd);
    record_fd = -1;
    record_failed = true;
    std::fprintf(stderr, "skyroam: cannot write the record file %s: %s; recording stopped\n", record_path.c_str(),
                 std::strerror(error));
}

// Appends whole lines to the record file.
void write_lines(const std::string& lines)
{
    size_t done = 0;
    while (done < lines.size()) {
        ssize_t n = write(record_fd, lines.data() + done, lines.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return stop_recording(n < 0 ? errno : EIO);
    }
    record_bytes += lines.size();
}

void write_slice(PendingSlice& p, std::string& lines)
{
    ReplaySlice kept;
    for (size_t i = 0; i < p.slice.keys.size(); i++)
        if (!p.dropped[i])
            kept.keys.push_back(p.slice.keys[i]);
    int64_t h = carried_horizontal + p.slice.horizontal, v = carried_vertical + p.slice.vertical;
    // A key wait whose keys all went to the line editor has no counterpart
    // in the headless host, which reads the line from standard input.
    if (p.waited && kept.keys.empty() && !p.slice.keys.empty()) {
        carried_horizontal = h;
        carried_vertical = v;
        return;
    }
    carried_horizontal = carried_vertical = 0;
    kept.horizontal = clamp_32(h);
    kept.vertical = clamp_32(v);
    lines += format_replay_slice(kept);
    lines += '\n';
}

// Writes the oldest slices whose keys are all settled (or all, at the end).
void write_settled(bool everything)
{
    std::string lines;
    while (!pending.empty() && pending.front().ended && (everything || pending.front().unconsumed == 0)) {
        write_slice(pending.front(), lines);
        pending.pop_front();
        first_serial++;
    }
    if (!lines.empty())
        write_lines(lines);
}

void open_slice() { pending.emplace_back(); }

}  // namespace

bool record_open(const std::string& path, std::string& error)
{
    record_close();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ORDINARY_FILE_MODE);
    if (fd < 0) {
        error = "cannot write the record file " + path + ": " + std::strerror(errno);
        return false;
    }
    record_fd = fd;
    record_path = path;
    record_bytes = 0;
    record_failed = false;
    pending.clear();
    queued_keys.clear();
    first_serial = 0;
    in_line_input = false;
    carried_horizontal = carried_vertical = 0;
    open_slice();
    write_lines(RECORD_HEADER);
    return true;
}

bool record_active() { return record_fd >= 0; }

void record_key(uint8_t code)
{
    if (record_fd < 0)
        return;
    PendingSlice& p = pending.back();
    queued_keys.emplace_back(first_serial + pending.size() - 1, p.slice.keys.size());
    p.slice.keys.push_back(code);
    p.dropped.push_back(false);
    p.unconsumed++;
}

void record_motion(int32_t horizontal, int32_t vertical)
{
    if (record_fd < 0)
        return;
    ReplaySlice& s = pending.back().slice;
    s.horizontal = clamp_32(static_cast<int64_t>(s.horizontal) + horizontal);
    s.vertical = clamp_32(static_cast<int64_t>(s.vertical) + vertical);
}

void record_end_slice(bool waited, int keys_waiting)
{
    if (record_fd < 0)
        return;
    account_consumed(keys_waiting);
    pending.back().waited = waited;
    pending.back().ended = true;
    open_slice();
    write_settled(false);
}

void record_line_input_started(int keys_waiting)
{
    if (record_fd < 0)
        return;
    account_consumed(keys_waiting);
    in_line_input = true;
}

void record_line_input_ended(int keys_waiting, const char* line)
{
    if (record_fd < 0)
        return;
    account_consumed(keys_waiting);
    in_line_input = false;
    write_settled(false);
    if (record_fd >= 0)
        write_lines(std::string("# typed at the prompt: ") + line + "\n");
}

bool record_close()
{
    if (record_fd >= 0) {
        write_settled(true);
        if (record_fd >= 0 && close(record_fd) != 0) {
            record_failed = true;
            std::fprintf(stderr, "skyroam: cannot write the record file %s: %s\n", record_path.c_str(),
                         std::strerror(errno));
        }
        record_fd = -1;
    }
    pending.clear();
    queued_keys.clear();
    bool whole = !record_failed;
    record_failed = false;
    return whole;
}
