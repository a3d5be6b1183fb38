// The program's mouse rates as a host works them out: it knows every count
// it delivered to the mouse counters and when the program read them, and
// does with them what the program does (the sum, the clamp). The brake and
// the rates shown in the window's title and the terminal's status line
// come from here.
#pragma once

#include <cstdint>
#include <string>

// The program clamps both rates to -256..256.
constexpr int PROGRAM_RATE_LIMIT = 256;

struct MouseRates {
    int turn = 0;                   // horizontal rate as of the program's last read
    int move = 0;                   // vertical rate (negative flies forward)
    int32_t unread_horizontal = 0;  // counts delivered since, as the counters hold them
    int32_t unread_vertical = 0;
    uint64_t reads = 0;  // the program's reads taken into account
};

// Takes the program's reads up to reads_now into account: the first takes
// everything delivered since the last, any further one nothing.
void follow_reads(MouseRates& rates, uint64_t reads_now);

// Counts delivered to the counters, which saturate at the 16-bit limits.
void note_delivered(MouseRates& rates, int32_t horizontal, int32_t vertical);

// The motion that, delivered now, leaves both rates at 0 after the next
// read, however far the counters already are from it.
void brake_motion(const MouseRates& rates, int32_t& horizontal, int32_t& vertical);

// The rates as the program has them: "turn +64  speed -32".
std::string rates_text(const MouseRates& rates);
