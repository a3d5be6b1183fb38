// The terminal host: the PC in the terminal it was started from.
#pragma once

// True when standard input and output are both terminals that take escape
// sequences (TERM is set and is not "dumb").
bool terminal_usable();

// Starts the terminal host: the PC's screen in the terminal itself, its
// keyboard and mouse from the terminal's input. Reads SKYROAM_HZ,
// SKYROAM_MOUSE, SKYROAM_FRAMES and COLORTERM. Returns 0, or exit status 2
// after a message on standard error.
int start_terminal_host();

// How many times the picture has been scaled and composed for the terminal
// since the host started (a frame the terminal shows already is not).
unsigned long terminal_host_composes();

// How many times the host has slept a batch long (a still camera runs its
// passes in batches) since it started.
unsigned long terminal_host_batch_waits();

// The tick of the last pass, on the clock of now() (hosts/terminal/tty.h).
double terminal_host_last_tick();
