// Which host shows the PC: chosen once at start-up from SKYROAM_HOST.
#pragma once

// Chooses the host from SKYROAM_HOST (or from what the environment offers)
// and starts it. Returns 0, or the exit status to end with after a message
// on standard error.
int start_host();
// Shuts the host down; safe to call more than once. Returns the exit
// status the host ends the run with: 0, or what host_failed noted.
int stop_host();

// The exit status of a run that lost output it was asked for: a record or
// the console that could not be written.
constexpr int EXIT_OUTPUT_FAILED = 1;
// The exit status of a run whose SKYROAM_FRAMES could not be written, as the
// headless and terminal hosts, which stop there, have always ended.
constexpr int EXIT_FRAMES_FAILED = 2;

// Notes a failure found while the program runs on, already said on standard
// error: the run ends with this status (the first one noted counts).
void host_failed(int status);
// What host_failed noted so far, 0 if nothing.
int host_exit_status();
