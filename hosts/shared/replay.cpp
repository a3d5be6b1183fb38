// Parsing and writing replay lines.
#include "hosts/shared/replay.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Turns replay text into slices of keys and mouse motion, and a slice back into a line. Each line
// loses its comment, is split into words and must then give exactly three fields, which are
// checked from left to right. The first fault stops the parse, and its reason travels up to become
// a message with the line number. Slices are appended as lines pass, so those before a bad line
// stay in the caller's vector.
constexpr int MAX_KEY_CODE = 255;
constexpr int FIELDS_PER_LINE = 3;

// A field as it may be shown in a message: bytes that are not printable
// ASCII as \xNN, so nothing in a file can drive the terminal.
std::string shown(const std::string& field)
{
    std::string text;
    // The unsigned type matters: as a negative char, a byte from 0x80 up would not print as two
    // hex digits.
    for (unsigned char c : field) {
        if (c >= ' ' && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

// Takes an optional sign and decimal digits, nothing else; value is left alone on failure. Leading
// zeros are fine: "007" gives 7.
bool parse_integer(const std::string& field, int64_t low, int64_t high, int64_t& value)
{
    if (field.empty())
        return false;
    size_t start = (field[0] == '-' || field[0] == '+') ? 1 : 0;
    // Refuses a sign without digits. Twenty characters hold a sign and 19 digits, as many as the
    // largest 64-bit number has.
    if (start == field.size() || field.size() > 20)
        return false;
    for (size_t i = start; i < field.size(); i++)
        if (field[i] < '0' || field[i] > '9')
            return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    long long parsed = std::strtoll(field.c_str(), nullptr, 10);
    if (errno == ERANGE || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool parse_keys(const std::string& field, std::vector<uint8_t>& keys, std::string& why)
{
    if (field == "-")
        return true;
    size_t start = 0;
    for (;;) {
        size_t comma = field.find(',', start);
        std::string item = field.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int64_t code;
        // The sign is refused here because parse_integer would accept "+5" or "-0". An empty item
        // comes from "27,,13" or a comma at the end.
        if (item.empty() || item[0] == '-' || item[0] == '+' || !parse_integer(item, 0, MAX_KEY_CODE, code)) {
            why = "key code '" + shown(item) + "' is not a number from 0 to 255";
            return false;
        }
        keys.push_back(static_cast<uint8_t>(code));
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// The words of a line, split at white space. (No streams here: the web
// build stays small without them.)
std::vector<std::string> split_words(const std::string& line)
{
    constexpr const char* WHITE_SPACE = " \t\n\v\f\r";
    std::vector<std::string> words;
    for (size_t at = line.find_first_not_of(WHITE_SPACE); at != std::string::npos;
         at = line.find_first_not_of(WHITE_SPACE, at)) {
        size_t end = line.find_first_of(WHITE_SPACE, at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // For the last word this is npos, from which the next search finds nothing, ending the
        // loop.
        at = end;
    }
    return words;
}

}  // namespace

bool parse_replay(const std::string& text, std::vector<ReplaySlice>& slices, std::string& error)
{
    size_t start = 0;
    // Blank and comment lines count too, so the number matches what an editor shows.
    for (int number = 1; start < text.size(); number++) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::vector<std::string> fields = split_words(line);
        if (fields.empty())
            continue;
        std::string why;
        ReplaySlice slice;
        // Wider than the slice's fields, so the range check comes before the narrowing and the
        // casts below lose nothing.
        int64_t h = 0, v = 0;
        const int64_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
        if (fields.size() != FIELDS_PER_LINE)
            why = "expected 'KEYS H V' (three fields), found " + std::to_string(fields.size());
        else if (!parse_keys(fields[0], slice.keys, why))
            ;
        else if (!parse_integer(fields[1], low, high, h))
            why = "horizontal motion '" + shown(fields[1]) + "' is not a whole number";
        else if (!parse_integer(fields[2], low, high, v))
            why = "vertical motion '" + shown(fields[2]) + "' is not a whole number";
        if (!why.empty()) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        slice.horizontal = static_cast<int32_t>(h);
        slice.vertical = static_cast<int32_t>(v);
        slices.push_back(std::move(slice));
    }
    return true;
}

std::string format_replay_slice(const ReplaySlice& slice)
{
    // Without keys a "-" holds the first field's place, so the line still has three fields. Keys 0
    // and 73 with motion 5 and -3 give "0,73 5 -3".
    std::string line = slice.keys.empty() ? "-" : "";
    for (size_t i = 0; i < slice.keys.size(); i++) {
        if (i > 0)
            line += ',';
        line += std::to_string(slice.keys[i]);
    }
    line += ' ';
    line += std::to_string(slice.horizontal);
    line += ' ';
    line += std::to_string(slice.vertical);
    return line;
}
