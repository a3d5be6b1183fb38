// Replay files: one line per slice of time, "KEYS H V".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReplaySlice {
    std::vector<uint8_t> keys;  // key codes typed in the slice, in order
    int32_t horizontal = 0;     // mouse motion counts, right positive
    int32_t vertical = 0;       // down positive
};

// Parses a whole replay text. On a malformed line returns false with
// error = "line N: what is wrong".
bool parse_replay(const std::string& text, std::vector<ReplaySlice>& slices, std::string& error);

// One slice as a replay line, without its line end.
std::string format_replay_slice(const ReplaySlice& slice);
