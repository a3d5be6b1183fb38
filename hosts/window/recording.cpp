// Ctrl+Alt+F5: the frames of the flight, copied on the frame loop's thread
// and encoded into a GIF on a second one.
#include "hosts/window/recording.h"

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "hosts/common/captures.h"
#include "hosts/common/console_text.h"
#include "media/gif.h"
#include "media/gif_timing.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

// Frames waiting for the encoder at most: about 4 MB, over a second of
// flight at 50 frames a second.
constexpr size_t QUEUE_FRAMES = 64;

// A frame on its way to the encoder, or the end of the recording.
struct QueuedFrame {
    std::vector<uint8_t> pixels;
    uint8_t dac[DAC_ENTRIES][3];
    int64_t start_cs = 0;
    bool last = false;  // the end: start_cs is then the end of the flight
};

// What one recording shares between the frame loop and its encoder.
struct Recording {
    std::string name, path;
    GifWriter gif;
    std::mutex lock;
    std::condition_variable ready;
    std::deque<QueuedFrame> queue;  // guarded by lock
    std::thread encoder;
};

// The recording being made, or null; started and stopped by
// toggle_recording on the frame loop's thread.
Recording* current;
// A stopped recording whose encoder may still be finishing its file.
Recording* finishing;
// Its name as the title shows it ("" when not recording).
std::string current_name;
// On the frame loop's thread: the grid of moments, the passes seen, the
// start of the last frame sent, and the frames left out.
GifTiming timing;
int64_t passes;
int64_t last_start_cs;
int64_t frames_left_out;

// Why the recording being made stopped writing ("" while it writes);
// written by its encoder, read for the title, both under problem_lock.
std::mutex problem_lock;
std::string problem;

void set_problem(const std::string& text)
{
    std::lock_guard<std::mutex> hold(problem_lock);
    problem = text;
}

void encode(Recording* r)
{
    std::string error;
    bool failed = false;
    for (;;) {
        QueuedFrame frame;
        {
            std::unique_lock<std::mutex> hold(r->lock);
            r->ready.wait(hold, [r] { return !r->queue.empty(); });
            frame = std::move(r->queue.front());
            r->queue.pop_front();
        }
        if (frame.last) {
            bool saved = false;
            char text[64];
            if (failed && (saved = gif_keep_whole_frames(r->gif, error))) {
                std::snprintf(text, sizeof text, " (%lld frames)", static_cast<long long>(r->gif.frames));
                capture_notice("the recording stopped short: " + error + "; the flight up to then is in " +
                               shown_path(r->path) + text);
            } else if (!failed && !r->gif.started) {
                capture_notice("no recording saved: no frame of the flight was shown while recording");
            } else if (!failed && gif_finish(r->gif, frame.start_cs, error)) {
                std::snprintf(text, sizeof text, " (%.1f s, %lld frames)", static_cast<double>(frame.start_cs) / 100,
                              static_cast<long long>(r->gif.frames));
                capture_notice("flight recorded as " + shown_path(r->path) + text);
                saved = true;
            } else {
                capture_notice("no recording saved: " + error);
            }
            gif_abandon(r->gif);
            if (!saved)
                unlink(r->path.c_str());  // the name claimed at the start
            return;
        }
        if (!failed && !gif_add_frame(r->gif, frame.pixels.data(), frame.dac, frame.start_cs, error)) {
            failed = true;
            // Said at once in the title; the frames written whole are kept.
            set_problem(std::strerror(r->gif.write_error ? r->gif.write_error : EIO));
        }
    }
}

void send(Recording* r, QueuedFrame&& frame)
{
    {
        std::lock_guard<std::mutex> hold(r->lock);
        r->queue.push_back(std::move(frame));
    }
    r->ready.notify_one();
}

void wait_for_finishing()
{
    if (!finishing)
        return;
    finishing->encoder.join();
    delete finishing;
    finishing = nullptr;
}

// The files of the recording being made, for a signal that ends the
// program: the partial GIF and the name claimed for it. Written by
// start_recording with the signals blocked, read by remove_on_signal.
constexpr size_t SIGNAL_NAME_BYTES = PATH_MAX + 64;  // a path and its partial file's suffix
char signal_partial[SIGNAL_NAME_BYTES];
char signal_claimed[SIGNAL_NAME_BYTES];
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// A signal that would end the program mid-recording: the partial GIF is
// removed, and the claimed name while it is still the empty claim (a
// finished recording has replaced it with a GIF, which stays).
void remove_on_signal(int number)
{
    if (signal_partial[0])
        unlink(signal_partial);
    struct stat info;
    if (signal_claimed[0] && lstat(signal_claimed, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
        unlink(signal_claimed);
    signal(number, SIG_DFL);
    raise(number);
}

// Notes the recording's files for the signal handler, which is installed
// for every ending signal nobody else handles (SDL turns SIGINT and
// SIGTERM into a quit, which finishes the recording).
void remove_on_ending_signal(const std::string& partial, const std::string& claimed)
{
    sigset_t set, old;
    sigemptyset(&set);
    for (int s : ENDING_SIGNALS)
        sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old);
    auto copy = [](char* to, const std::string& from) {
        size_t n = from.size() < SIGNAL_NAME_BYTES ? from.size() : 0;  // too long: not removed
        std::memcpy(to, from.data(), n);
        to[n] = 0;
    };
    copy(signal_partial, partial);
    copy(signal_claimed, claimed);
    for (int s : ENDING_SIGNALS) {
        struct sigaction now;
        if (sigaction(s, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_handler = remove_on_signal;
        action.sa_mask = set;
        sigaction(s, &action, nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void start_recording()
{
    wait_for_finishing();
    std::string path, error;
    int number = 1;
    if (!claim_capture_file("skyroam", "gif", number, path, error)) {
        capture_notice("not recording: " + error);
        return;
    }
    auto* r = new Recording;
    r->path = path;
    r->name = path.substr(path.rfind('/') + 1);
    if (!gif_open(r->gif, r->path, GRAPHICS_WIDTH, GRAPHICS_HEIGHT, error)) {
        unlink(path.c_str());
        capture_notice("not recording: " + error);
        delete r;
        return;
    }
    remove_on_ending_signal(r->gif.partial_path, r->path);
    r->encoder = std::thread(encode, r);
    current = r;
    current_name = r->name;
    set_problem("");
    timing = gif_timing(1);
    passes = 0;
    last_start_cs = 0;
    frames_left_out = 0;
}

void stop_recording()
{
    Recording* r = current;
    current = nullptr;
    current_name.clear();
    if (frames_left_out > 0)
        std::fprintf(stderr, "skyroam: %lld frames of the recording were left out: the encoder fell behind\n",
                     static_cast<long long>(frames_left_out));
    QueuedFrame end;
    end.last = true;
    end.start_cs = passes > 0 ? gif_timing_end_cs(timing, passes, last_start_cs) : 0;
    send(r, std::move(end));
    finishing = r;
}

}  // namespace

void toggle_recording()
{
    if (current)
        stop_recording();
    else
        start_recording();
}

bool recording_active() { return current != nullptr; }

const std::string& recording_name() { return current_name; }

std::string recording_problem()
{
    std::lock_guard<std::mutex> hold(problem_lock);
    return current ? problem : std::string();
}

void record_presented_frame(const uint8_t* pixels, const uint8_t dac[256][3])
{
    if (!current)
        return;
    int64_t start;
    if (!gif_timing_keeps(timing, passes++, start))
        return;
    {
        std::lock_guard<std::mutex> hold(current->lock);
        if (current->queue.size() >= QUEUE_FRAMES) {
            frames_left_out++;
            return;
        }
    }
    QueuedFrame frame;
    frame.pixels.assign(pixels, pixels + PC_DISPLAY_BYTES);
    std::memcpy(frame.dac, dac, sizeof frame.dac);
    frame.start_cs = start;
    last_start_cs = start;
    send(current, std::move(frame));
}

void finish_recording()
{
    if (current)
        stop_recording();
    wait_for_finishing();
}
