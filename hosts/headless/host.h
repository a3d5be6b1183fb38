// The headless host: the console on standard output, the file name from
// standard input, keys and mouse from a replay file, frames as PNG files.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// stop_host ends a run started here.
#include "hosts/common/host_exit.h"

// How a headless run goes: what it plays, where its frames go, and what
// takes the place of its console and its standard input.
struct HeadlessOptions {
    // The replay played as keys and mouse, a slice of time a line; "" for
    // none (ESC is all the program gets).
    std::string replay;
    // The folder every frame shown is written into as frame-NNNNNN.png;
    // "" for none.
    std::string frames;
    // The PC's current folder, which the listing shows and typed names are
    // found in; "" for the process's own.
    std::string folder;
    // Whether the console is written to standard output; false shows it
    // nowhere.
    bool console = true;
    // Reads the typed lines in place of standard input; null for standard
    // input.
    size_t (*read_line)(char* buffer, size_t size) = nullptr;
    // Called after each frame shown, after its frame file; null for nothing.
    void (*frame_shown)() = nullptr;
    // Asked before each slice: true once the caller has seen enough, and
    // from then on the rest of the replay is not read and every slice is
    // ESC. Null for never.
    bool (*replay_over)() = nullptr;
};

// Starts the headless host with options. Returns 0, or exit status 2
// after a message on standard error.
int start_headless_host(const HeadlessOptions& options);

// Checks a replay through to its end a line at a time, as the host would
// play it, so that memory does not grow with its length. False with the
// message of its first bad line.
bool check_replay_lines(FILE* file, std::string& error);
