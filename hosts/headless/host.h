// The headless host: the console on standard output, the file name from
// standard input, keys and mouse from a replay file, frames as PNG files.
#pragma once

// Starts the headless host from SKYROAM_REPLAY and SKYROAM_FRAMES.
// Returns 0, or exit status 2 after a message on standard error.
int start_headless_host();
