// The terminal's modes, the clock, the signals and the output queue.
#include "hosts/terminal/tty.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr double NANOSECONDS = 1e9;
// Frames sent whose status answer has not come back yet, at most.
constexpr int MOST_FRAMES_IN_FLIGHT = 2;
// The same on the way out after a signal or a failure: for the restoring
// sequence to be taken, and for the answers to the status queries (at
// least, and at most however long the round trips were).
constexpr int RESTORE_WRITE_MS = 200;
constexpr int LEAST_ANSWER_WAIT_MS = 1000;
constexpr int MOST_ANSWER_WAIT_MS = 5000;
constexpr int ROUND_TRIPS_WAITED = 4;
// Send times of the pacing queries out, oldest first, for the round trip.
constexpr int MOST_QUERY_TIMES = 8;
double query_times[MOST_QUERY_TIMES];
// The longest single poll; a later deadline is simply polled for again.
constexpr double LONGEST_POLL_SECONDS = 60;

constexpr char STATUS_QUERY[] = "\x1B[5n";
constexpr char POSITION_QUERY[] = "\x1B[6n";

constexpr int TERMINATING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What each signal did before we took it over; the crash handler chains to it.
struct sigaction previous_actions[NSIG];

}  // namespace

// The terminal as it was, restored at the end; saved at start-up. The
// flags say whether it is ours now and whether Ctrl+Z gave it back; the
// signal handlers and the main loop both set them.
termios saved_modes;
volatile sig_atomic_t terminal_taken;
volatile sig_atomic_t stopped_by_user;
// Output goes through its own non-blocking open of the terminal, so the
// shell's file description is never changed; set at start-up.
int output_fd = -1;
// Written by the signal handlers to wake a waiting poll; made at start-up.
int wake_pipe[2] = {-1, -1};
// Set by the signal handlers, cleared by the main loop: the terminal's size
// changed; we were continued after a stop (Ctrl+Z or any other).
volatile sig_atomic_t size_changed;
volatile sig_atomic_t resumed;

// Output not yet taken by the terminal; appended by draws, written by flush_some.
std::string pending_output;
size_t pending_sent;

// Pacing queries sent and not yet answered, whether answers come at all
// (answers_come for the signal handlers), and which query is answered:
// the device status (ESC[5n, answered "ESC[0n"), or where the terminal
// does not answer that (st), the cursor's place (ESC[6n, answered
// "ESC[row;columnR"). Written by the main loop.
volatile sig_atomic_t frames_in_flight;
StatusAnswers status_answers;
volatile sig_atomic_t answers_come;
volatile sig_atomic_t pace_by_position;
double probe_sent;
// Cursor queries of the first probe not yet answered; written by the main loop.
int position_probes_out;
// How long the way out waits for the answers still on their way: a second,
// or four of the longest round trips seen; written by the main loop.
volatile sig_atomic_t answer_wait_ms = LEAST_ANSWER_WAIT_MS;
// Set on a hang-up: the terminal may be gone, so nothing more is asked of it.
volatile sig_atomic_t hung_up;

// Seconds on the monotonic clock.
double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / NANOSECONDS;
}

// Milliseconds for poll until a deadline (-1: none), rounded up.
int milliseconds_until(double deadline)
{
    if (std::isinf(deadline))
        return -1;
    return static_cast<int>(std::ceil(std::clamp(deadline - now(), 0.0, LONGEST_POLL_SECONDS) * 1000));
}

namespace {

// Writes bytes to the terminal within the time limit, however slowly it
// reads; safe inside a signal handler.
void write_within(const char* bytes, size_t size, int limit_ms)
{
    int fd = output_fd >= 0 ? output_fd : STDOUT_FILENO;
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd p = {fd, POLLOUT, 0};
        if (n < 0 && errno != EAGAIN)
            return;
        if (poll(&p, 1, limit_ms) <= 0)
            return;
    }
}

// Milliseconds on the monotonic clock; safe inside a signal handler.
int64_t clock_milliseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Reads and drops what the terminal sends until it has answered every
// pacing query still out, or the time is up: the answers would otherwise
// reach the shell as typed text. An answer is ESC [, digits and
// semicolons, then final. Safe inside a signal handler.
void drain_status_answers(int answers, char final, int limit_ms)
{
    int64_t deadline = clock_milliseconds() + limit_ms;
    int matched = 0;  // 0: nothing, 1: ESC, 2: ESC [ and perhaps parameters
    while (answers > 0) {
        int left = static_cast<int>(deadline - clock_milliseconds());
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0 || !(p.revents & POLLIN))
            return;
        char bytes[256];
        ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n && answers > 0; i++) {
            char c = bytes[i];
            if (matched == 2 && c == final) {
                answers--;
                matched = 0;
            } else if (matched == 2 && ((c >= '0' && c <= '9') || c == ';')) {
                continue;
            } else {
                matched = c == '\x1B' ? 1 : matched == 1 && c == '[' ? 2 : 0;
            }
        }
    }
}

}  // namespace

// Gives the terminal back as it was, however the program ends: mouse
// reporting and the screen first, then the status answers still on their
// way are read and pending input (keys, mouse reports) dropped, so that the
// shell gets none of it, then the modes. Safe inside a signal handler.
void restore_terminal()
{
    if (!terminal_taken)
        return;
    terminal_taken = 0;
    write_within(RESTORE_TERMINAL, sizeof RESTORE_TERMINAL - 1, RESTORE_WRITE_MS);
    int answers = 0;
    if (answers_come && !hung_up) {  // one more query: its answer comes after every earlier one
        if (pace_by_position)
            write_within(POSITION_QUERY, sizeof POSITION_QUERY - 1, RESTORE_WRITE_MS);
        else
            write_within(STATUS_QUERY, sizeof STATUS_QUERY - 1, RESTORE_WRITE_MS);
        answers = frames_in_flight + 1;
    } else if (answers_come) {  // after a hang-up only the answers already on their way, if any can come
        answers = frames_in_flight;
    }
    drain_status_answers(answers, pace_by_position ? 'R' : 'n', answer_wait_ms);
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

namespace {

void wake_up()
{
    char byte = 0;
    ssize_t ignored = write(wake_pipe[1], &byte, 1);
    (void)ignored;
}

// Raises the signal being handled again, unblocked so that it is taken at
// once; safe inside a signal handler.
void raise_unblocked(int signal_number)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal_number);
}

// Ctrl+C, SIGTERM, SIGHUP, Ctrl+\: restore, then end as the signal does
// (Ctrl+C gives the shell status 130).
void on_terminating_signal(int signal_number)
{
    int saved_errno = errno;
    if (signal_number == SIGHUP)
        hung_up = 1;
    restore_terminal();
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal_number, &plain, nullptr);
    raise_unblocked(signal_number);
    errno = saved_errno;
}

// A crash: restore, then let whatever handled it before (the default, or a
// sanitizer) have it, by returning to the fault or raising it again.
void on_crash_signal(int signal_number, siginfo_t* info, void*)
{
    restore_terminal();
    sigaction(signal_number, &previous_actions[signal_number], nullptr);
    if (info->si_code <= 0)  // sent, not a fault: send it again
        raise_unblocked(signal_number);
}

// Ctrl+Z: give the terminal back while stopped; the main loop takes it
// again once the shell continues us.
void on_stop_signal(int)
{
    int saved_errno = errno;
    if (terminal_taken) {
        restore_terminal();
        stopped_by_user = 1;
    }
    raise(SIGSTOP);
    resumed = 1;
    wake_up();
    errno = saved_errno;
}

// Continued, by the shell after Ctrl+Z or by anyone after any stop: the
// main loop takes the terminal again, since whoever had it meanwhile may
// have changed its modes.
void on_continue(int)
{
    int saved_errno = errno;
    resumed = 1;
    wake_up();
    errno = saved_errno;
}

void on_size_change(int)
{
    int saved_errno = errno;
    size_changed = 1;
    wake_up();
    errno = saved_errno;
}

}  // namespace

void install_signal_handlers()
{
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_terminating_signal;
    for (int s : TERMINATING_SIGNALS)
        sigaction(s, &action, &previous_actions[s]);
    action.sa_flags = SA_RESTART;
    action.sa_handler = on_size_change;
    sigaction(SIGWINCH, &action, nullptr);
    action.sa_handler = on_stop_signal;
    sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = on_continue;
    sigaction(SIGCONT, &action, nullptr);
    action.sa_flags = SA_SIGINFO;
    action.sa_sigaction = on_crash_signal;
    for (int s : CRASH_SIGNALS)
        sigaction(s, &action, &previous_actions[s]);
}

void restore_at_exit() { restore_terminal(); }

// Raw input: bytes as typed, no echo, reads that never wait; signals from
// Ctrl+C, Ctrl+\ and Ctrl+Z stay on.
void take_terminal_modes()
{
    termios modes = saved_modes;
    modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    modes.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    terminal_taken = 1;
}

void queue_output(const std::string& bytes)
{
    if (pending_sent == pending_output.size()) {
        pending_output.clear();
        pending_sent = 0;
    }
    pending_output += bytes;
}

bool output_pending() { return pending_sent < pending_output.size(); }

// The terminal has gone away: end as a hang-up does.
[[noreturn]] void terminal_lost()
{
    hung_up = 1;
    restore_terminal();
    std::signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
    _exit(128 + SIGHUP);
}

// Writes what the terminal takes now without waiting.
void flush_some()
{
    while (output_pending()) {
        ssize_t n = write(output_fd, pending_output.data() + pending_sent, pending_output.size() - pending_sent);
        if (n > 0) {
            pending_sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else {
            terminal_lost();
        }
    }
}

// Writes everything, waiting until the deadline at most (NO_DEADLINE in
// text mode, where nothing else needs the time).
void flush_all(double deadline)
{
    for (flush_some(); output_pending() && now() < deadline; flush_some()) {
        pollfd p = {output_fd, POLLOUT, 0};
        if (poll(&p, 1, milliseconds_until(deadline)) < 0 && errno != EINTR)
            return;
    }
}

// Whether the terminal has taken the last frame, so that a new one may go.
bool ready_for_frame()
{
    if (output_pending())
        return false;
    if (status_answers == StatusAnswers::unknown && now() - probe_sent > STATUS_PROBE_SECONDS)
        status_answers = StatusAnswers::never;
    return status_answers == StatusAnswers::never || frames_in_flight < MOST_FRAMES_IN_FLIGHT;
}

namespace {

// A pacing query of the kind the terminal answers has gone out.
void query_sent()
{
    if (frames_in_flight < MOST_QUERY_TIMES)
        query_times[frames_in_flight] = now();
    frames_in_flight = frames_in_flight + 1;
}

// The oldest pacing query out has been answered: the round trip it took
// sets how long the way out waits.
void query_answered()
{
    if (frames_in_flight <= 0)
        return;
    double round_trip = now() - query_times[0];
    for (int i = 1; i < MOST_QUERY_TIMES; i++)
        query_times[i - 1] = query_times[i];
    frames_in_flight = frames_in_flight - 1;
    int wait = static_cast<int>(std::min<double>(MOST_ANSWER_WAIT_MS, ROUND_TRIPS_WAITED * round_trip * 1000));
    if (wait > answer_wait_ms)
        answer_wait_ms = wait;
}

}  // namespace

void send_status_query()
{
    if (status_answers == StatusAnswers::never)
        return;
    queue_output(pace_by_position ? POSITION_QUERY : STATUS_QUERY);
    query_sent();
}

void send_status_probe()
{
    frames_in_flight = 0;
    pace_by_position = 0;
    status_answers = StatusAnswers::unknown;
    answers_come = 0;
    answer_wait_ms = LEAST_ANSWER_WAIT_MS;
    hung_up = 0;
    probe_sent = now();
    queue_output(STATUS_QUERY);
    query_sent();
    queue_output(POSITION_QUERY);
    position_probes_out = 1;
}

bool status_answer_arrived(bool position)
{
    if (!position) {
        if (status_answers == StatusAnswers::unknown) {
            status_answers = StatusAnswers::answered;
            answers_come = 1;
        }
        if (!pace_by_position)
            query_answered();
        return true;
    }
    if (position_probes_out > 0) {
        position_probes_out--;
        if (status_answers == StatusAnswers::unknown) {  // answered before the status: it never will be
            status_answers = StatusAnswers::answered;
            pace_by_position = 1;
            frames_in_flight = 1;  // the probe's, answered just now
            query_times[0] = probe_sent;
            query_answered();
            answers_come = 1;
        }
        return true;
    }
    if (pace_by_position && frames_in_flight > 0) {
        query_answered();
        return true;
    }
    return false;
}
