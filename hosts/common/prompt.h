// Line input as the hosts do it: the name given on the command line is
// typed at the prompt for the user, once; otherwise the user types.
#pragma once

#include <cstddef>

// The name to type at the prompt (null for none); main sets it before
// the host starts.
void type_at_prompt(const char* name);

// Types the waiting name, if there is one: it is echoed as the console
// echoes a typed line, Enter included, and goes into buffer (at most
// size - 1 bytes and a zero). Sets length to the whole name's length.
// False when no name waits.
bool type_waiting_name(char* buffer, size_t size, size_t& length);

// Echoes a line that was read, with its line end, as the console would.
void echo_line(const char* line, size_t size);

// The line input of the hosts a person types into (the window, the
// terminal, the page): the waiting name or the line editor, with the record
// told which keys it took and what the line was.
size_t host_read_line(char* buffer, size_t size);

// True while host_read_line waits for the line to be typed: a host may
// type for the user there (a dropped file's path).
bool at_line_input();

// The line input of the hosts that play a replay (headless, and the page
// given one): the waiting name, or else a line of standard input, echoed.
size_t stdin_read_line(char* buffer, size_t size);
