// V10 model files: checking and loading them into the scene tables, and the
// start-up dialogue that asks for one.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest prefix of a V10 file that a loadable model can use:
// both counts, 1000 vertex records and 1000 polygon records of 20 indices.
constexpr size_t V10_MAX_BYTES = 2 + 6 * 1000 + 2 + 1000 * (4 + 2 * 20);

// Room for one loader message.
constexpr size_t V10_MESSAGE_SIZE = 200;

enum class V10Result { loaded, cannot_open, refused };

// Checks the bytes as a V10 file; on a fault writes the console line that
// says what is wrong and where, and returns false.
bool v10_check(const uint8_t* data, size_t size, char* message, size_t message_size);

// Checks, then fills the scene tables from entry 0 on. A refused file
// changes nothing: the model is loaded whole or not at all.
bool v10_load_bytes(const uint8_t* data, size_t size, char* message, size_t message_size);

// Opens and loads a file. cannot_open covers a missing or unreadable file
// and anything that is not a regular file, which is never opened in a way
// that could wait (a FIFO, a device); message then says why, without a line
// end ("No such file or directory", "Not a regular file: it is a FIFO.").
// refused carries the check's message.
V10Result v10_load_file(const char* path, char* message, size_t message_size);

// The start-up dialogue: the listing, the prompt, and loading the named file.
void load_model();

// The console lines of the dialogue.
extern const char* const LISTING_FAILED_TEXT;
extern const char* const FILENAME_PROMPT_TEXT;
extern const char* const CANNOT_OPEN_TEXT;
// Why a name that is not a regular file does not open; %s says what it is.
extern const char* const NOT_REGULAR_TEXT;

// The exit status of a run whose named file was not loaded: the flight
// ran over the empty scene.
constexpr int EXIT_NOT_LOADED = 3;
