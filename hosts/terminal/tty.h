// The terminal itself, for the terminal host: its modes taken and given
// back, the clock, the signals that must give it back, and the queue of
// output it takes at its own speed.
#pragma once

#include <cmath>
#include <csignal>
#include <cstddef>
#include <string>
#include <termios.h>

// A deadline that never comes.
constexpr double NO_DEADLINE = INFINITY;
// A terminal that has not answered the first status query by then never will.
constexpr double STATUS_PROBE_SECONDS = 1.0;
// CAN first: it ends any escape sequence that was cut off half way.
constexpr char RESTORE_TERMINAL[] =
    "\x18\x1B[?1003l\x1B[?1006l\x1B[?1000l\x1B[0m\x1B[?7h\x1B[?25h\x1B[?1049l";

enum class StatusAnswers { unknown, answered, never };

// The terminal as it was, restored at the end; saved at start-up. The
// flags say whether it is ours now and whether Ctrl+Z gave it back; the
// signal handlers and the main loop both set them.
extern termios saved_modes;
extern volatile sig_atomic_t terminal_taken;
extern volatile sig_atomic_t stopped_by_user;
// Output goes through its own non-blocking open of the terminal, so the
// shell's file description is never changed; set at start-up.
extern int output_fd;
// Written by the signal handlers to wake a waiting poll; made at start-up.
extern int wake_pipe[2];
// Set by the signal handlers, cleared by the main loop: the terminal's size
// changed; we were continued after a stop (Ctrl+Z or any other).
extern volatile sig_atomic_t size_changed;
extern volatile sig_atomic_t resumed;

// Output not yet taken by the terminal; appended by draws, written by flush_some.
extern std::string pending_output;
extern size_t pending_sent;

// Pacing queries sent and not yet answered, whether answers come at all
// (answers_come for the signal handlers), and which query is answered:
// the device status (ESC[5n, answered "ESC[0n"), or where the terminal
// does not answer that (st), the cursor's place (ESC[6n, answered
// "ESC[row;columnR"). Written by the main loop.
extern volatile sig_atomic_t frames_in_flight;
extern StatusAnswers status_answers;
extern volatile sig_atomic_t answers_come;
extern volatile sig_atomic_t pace_by_position;
extern double probe_sent;
// Cursor queries of the first probe not yet answered; written by the main loop.
extern int position_probes_out;
// How long the way out waits for the answers still on their way: a second,
// or four of the longest round trips seen; written by the main loop.
extern volatile sig_atomic_t answer_wait_ms;
// Set on a hang-up: the terminal may be gone, so nothing more is asked of it.
extern volatile sig_atomic_t hung_up;

// Seconds on the monotonic clock.
double now();
// Milliseconds for poll until a deadline (-1: none), rounded up.
int milliseconds_until(double deadline);
// Gives the terminal back as it was, however the program ends: mouse
// reporting and the screen first, then the status answers still on their
// way are read and pending input (keys, mouse reports) dropped, so that the
// shell gets none of it, then the modes. Safe inside a signal handler.
void restore_terminal();
void install_signal_handlers();
void restore_at_exit();
// Raw input: bytes as typed, no echo, reads that never wait; signals from
// Ctrl+C, Ctrl+\ and Ctrl+Z stay on.
void take_terminal_modes();
void queue_output(const std::string& bytes);
bool output_pending();
// The terminal has gone away: end as a hang-up does.
[[noreturn]] void terminal_lost();
// Writes what the terminal takes now without waiting.
void flush_some();
// Writes everything, waiting until the deadline at most (NO_DEADLINE in
// text mode, where nothing else needs the time).
void flush_all(double deadline);
// Whether the terminal has taken the last frame, so that a new one may go.
bool ready_for_frame();
// The pacing query after a frame (none when the terminal never answers).
void send_status_query();
// The first probe: both queries, to learn which one the terminal answers.
void send_status_probe();
// An answer from the terminal: a status report, or a cursor place;
// returns false for a cursor place nobody asked for (a key, then).
bool status_answer_arrived(bool position);
