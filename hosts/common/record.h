// SKYROAM_RECORD: the input the window delivers, written as a replay that the
// headless host plays into the same frames.
//
// The headless host plays one slice at each key test of the frame loop and at
// each key wait that finds the queue empty, and answers line input from
// standard input. So each input_tick and each wait_for_key of the window
// makes one slice, except that keys the line editor consumes are left out:
// the typed line is noted in a comment, for standard input. A slice is written
// once all its keys are consumed, when it is known which of them stay.
#pragma once

#include <cstdint>
#include <string>

// Starts a record in path (created or emptied). False with error on failure.
// Lines are written whole as slices settle; the first write that fails
// stops the record.
bool record_open(const std::string& path, std::string& error);
// True while a record is being written.
bool record_active();
// A key code that reached the key queue in the current slice.
void record_key(uint8_t code);
// Motion added to the mouse counters in the current slice.
void record_motion(int32_t horizontal, int32_t vertical);
// Ends the current slice: at a key test (waited false) or at a key wait
// (waited true). keys_waiting is the key queue's length now.
void record_end_slice(bool waited, int keys_waiting);
// Line input starts or ends; keys_waiting as above. At the end, line is
// what was typed.
void record_line_input_started(int keys_waiting);
void record_line_input_ended(int keys_waiting, const char* line);
// Writes every ended slice and closes the file. False when the record is
// not whole: a write failed (said on standard error when it happened, and
// recording stopped there, after the last whole line) or the close did.
bool record_close();
