// Decoding what a terminal sends: characters, the escape sequences of
// special keys, mouse reports and the answers to status queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/dos_keys.h"

enum class InputKind {
    key,            // a key with a character: code is its DOS key code
    extended_key,   // a key without one: code is the DOS scan code that follows the 0
    arrow,          // an arrow key: code is its scan code (one of the SCAN_* arrows)
    mouse,          // a mouse report: x, y are the 1-based column and row
    status_report,  // the terminal's answer to a status query
    position_report,  // ESC [ row ; column R: the answer to a cursor query, or F3 with a modifier
    text,           // a character beyond ASCII: text holds its bytes
    wheel,          // a notch of the mouse wheel: code is 1 up, -1 down
};

struct InputEvent {
    InputKind kind;
    int code = 0;
    int x = 0;
    int y = 0;
    std::string text;  // a text event's character: UTF-8, or one byte that is not
};

// The bytes of a sequence that has not ended yet; carried from one read to
// the next, since a sequence may be split between reads.
struct InputDecoder {
    std::string pending;
};

// Decodes bytes as they arrive, adding the events they finish to events.
void decode_input(InputDecoder& decoder, const char* bytes, size_t size, std::vector<InputEvent>& events);

// True while the decoder holds the start of a sequence, so that a little
// more input may still change what it means.
bool decoder_waiting(const InputDecoder& decoder);

// Nothing more came in time: a lone ESC is the ESC key, the bytes of a
// character cut short are text each, and the start of a sequence that never
// ended is dropped.
void decode_timeout(InputDecoder& decoder, std::vector<InputEvent>& events);
