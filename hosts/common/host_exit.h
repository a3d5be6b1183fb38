// How a run of a host ends: the host in charge shut down, and the exit
// status that failures found on the way ask for.
#pragma once

// Shuts the host in charge down; safe to call more than once. Returns the
// exit status the host ends the run with: 0, or what host_failed noted.
int stop_host();

// The exit status of a run that lost output it was asked for: a record or
// the console that could not be written.
constexpr int EXIT_OUTPUT_FAILED = 1;
// The exit status of a run whose frame files could not be written. The
// headless and terminal hosts stop there and then with it; the window flies
// on without frame files and ends with it, so that a script sees the same
// status whichever host ran.
constexpr int EXIT_FRAMES_FAILED = 2;

// Notes a failure found while the program runs on, already said on standard
// error: the run ends with this status (the first one noted counts).
void host_failed(int status);
// What host_failed noted so far, 0 if nothing.
int host_exit_status();
