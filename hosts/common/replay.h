// Replay files: one line per slice of time, "KEYS H V".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ReplaySlice {
    std::vector<uint8_t> keys;  // key codes typed in the slice, in order
    int32_t horizontal = 0;     // mouse motion counts, right positive
    int32_t vertical = 0;       // down positive
};

// The longest line a replay may have, comment included, without its line
// end: far more than any slice needs or a record writes.
constexpr size_t MAX_REPLAY_LINE = 16384;

// Parses a whole replay text. On a malformed line returns false with
// error = "line N: what is wrong".
bool parse_replay(const std::string& text, std::vector<ReplaySlice>& slices, std::string& error);

// A replay read from a file one line at a time, in memory that does not
// grow with the file.
struct ReplayReader {
    FILE* file = nullptr;
    uint64_t line_number = 0;
    std::string line;  // the line being read, at most MAX_REPLAY_LINE + 1 bytes
};

enum class ReplayRead { slice, end, bad };

// Reads on to the next slice. end once the file is used up; bad with error
// = "line N: what is wrong", also for a line that is too long and for a
// read that fails.
ReplayRead read_replay_slice(ReplayReader& reader, ReplaySlice& slice, std::string& error);

// One slice as a replay line, without its line end.
std::string format_replay_slice(const ReplaySlice& slice);
