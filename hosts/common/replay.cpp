// Parsing and writing replay lines.
#include "hosts/common/replay.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Turns replay lines into slices and slices back into lines. parse_replay walks a text in memory
// and read_replay_slice a file through the reader's buffer; both pass each line to parse_line,
// which splits it into fields and checks the keys, then the two motions. A fault travels up as a
// bare reason and gets its line number from line_fault. format_replay_slice goes the other way.
constexpr int MAX_KEY_CODE = 255;
constexpr int FIELDS_PER_LINE = 3;

// A field as it may be shown in a message: bytes that are not printable
// ASCII as \xNN, so nothing in a file can drive the terminal, and a long
// one cut short.
std::string shown(std::string_view field)
{
    constexpr size_t MOST_SHOWN = 40;
    std::string text;
    // Unsigned, because where char is signed a byte such as 0xE9 would be negative and print as
    // FFFFFFE9 instead of E9.
    for (unsigned char c : field.substr(0, MOST_SHOWN)) {
        if (c >= ' ' && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return field.size() > MOST_SHOWN ? text + "..." : text;
}

enum class Number { ok, not_whole, out_of_range };

// Both bounds are inclusive, and value is written only on ok. A number of more than 18 significant
// digits is out_of_range whatever the bounds, so these must be shorter than that.
Number parse_integer(std::string_view field, int64_t low, int64_t high, int64_t& value)
{
    bool negative = !field.empty() && field[0] == '-';
    size_t start = !field.empty() && (field[0] == '-' || field[0] == '+') ? 1 : 0;
    // Catches an empty field (0 == 0) and a lone sign (1 == 1).
    if (start == field.size())
        return Number::not_whole;
    for (size_t i = start; i < field.size(); i++)
        if (field[i] < '0' || field[i] > '9')
            return Number::not_whole;
    constexpr size_t MOST_DIGITS = 18;  // within int64_t whatever they are
    // Leading zeros do not count as digits: twenty zeros and a 7 still parse as 7. A field of
    // zeros alone finds npos and skips the length test.
    size_t first = field.find_first_not_of('0', start);
    if (first != std::string_view::npos && field.size() - first > MOST_DIGITS)
        return Number::out_of_range;
    int64_t parsed = 0;
    for (size_t i = start; i < field.size(); i++)
        parsed = parsed * 10 + (field[i] - '0');
    if (negative)
        parsed = -parsed;
    if (parsed < low || parsed > high)
        return Number::out_of_range;
    value = parsed;
    return Number::ok;
}

// Appends to keys without clearing them, so the caller empties them first. When a later item is
// bad, the codes before it stay in keys.
bool parse_keys(std::string_view field, std::vector<uint8_t>& keys, std::string& why)
{
    if (field == "-")
        return true;
    size_t start = 0;
    for (;;) {
        size_t comma = field.find(',', start);
        std::string_view item = field.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        int64_t code;
        // Signs are refused here because parse_integer takes them: "+5" and "-0" would otherwise
        // pass as 5 and 0.
        if (item.empty() || item[0] == '-' || item[0] == '+' ||
            parse_integer(item, 0, MAX_KEY_CODE, code) != Number::ok) {
            why = "key code '" + shown(item) + "' is not a number from 0 to 255";
            return false;
        }
        keys.push_back(static_cast<uint8_t>(code));
        if (comma == std::string_view::npos)
            return true;
        // After a trailing comma start equals the field's size, which substr allows; the empty
        // item it gives is refused on the next pass.
        start = comma + 1;
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The whitespace-separated fields of a line before its comment: the first
// few of them, and how many there are.
struct Fields {
    static constexpr int KEPT = FIELDS_PER_LINE;
    // Views into the line that was split, good only while its storage lives unchanged.
    std::string_view field[KEPT];
    size_t count = 0;
};

Fields fields_of(std::string_view line)
{
    Fields fields;
    // A '#' ends the data even inside a field: "30 5 -2#x" gives 30, 5 and -2. Without one, npos
    // is cut to the line's size.
    size_t end = std::min(line.find('#'), line.size());
    for (size_t at = 0; at < end;) {
        if (is_blank(line[at])) {
            at++;
            continue;
        }
        size_t start = at;
        while (at < end && !is_blank(line[at]))
            at++;
        if (fields.count < Fields::KEPT)
            fields.field[fields.count] = line.substr(start, at - start);
        // Counts on past the fields kept, so that a fault can tell how many were found.
        fields.count++;
    }
    return fields;
}

std::string motion_fault(const char* which, std::string_view field, Number result)
{
    return std::string(which) + " motion '" + shown(field) + "' " +
           (result == Number::out_of_range ? "is out of range (-2147483648 to 2147483647)" : "is not a whole number");
}

// One line: a slice, or nothing for a blank or comment line; false with
// why when it is malformed.
bool parse_line(std::string_view line, ReplaySlice& slice, bool& has_slice, std::string& why)
{
    has_slice = false;
    // This also refuses the line that read_replay_slice stopped reading at one byte over the
    // limit.
    if (line.size() > MAX_REPLAY_LINE) {
        why = "longer than " + std::to_string(MAX_REPLAY_LINE) + " bytes";
        return false;
    }
    Fields fields = fields_of(line);
    if (fields.count == 0)
        return true;
    slice.keys.clear();  // its room is kept for the next line
    int64_t h = 0, v = 0;
    const int64_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    if (fields.count != FIELDS_PER_LINE) {
        why = "expected 'KEYS H V' (three fields), found " + std::to_string(fields.count);
        return false;
    }
    if (!parse_keys(fields.field[0], slice.keys, why))
        return false;
    if (Number n = parse_integer(fields.field[1], low, high, h); n != Number::ok) {
        why = motion_fault("horizontal", fields.field[1], n);
        return false;
    }
    if (Number n = parse_integer(fields.field[2], low, high, v); n != Number::ok) {
        why = motion_fault("vertical", fields.field[2], n);
        return false;
    }
    // The motions change only once all three fields have passed, while the keys may already be
    // replaced when a line fails.
    slice.horizontal = static_cast<int32_t>(h);
    slice.vertical = static_cast<int32_t>(v);
    has_slice = true;
    return true;
}

std::string line_fault(uint64_t number, const std::string& why) { return "line " + std::to_string(number) + ": " + why; }

}  // namespace

bool parse_replay(const std::string& text, std::vector<ReplaySlice>& slices, std::string& error)
{
    uint64_t number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        number++;
        ReplaySlice slice;
        bool has_slice;
        std::string why;
        if (!parse_line(std::string_view(text).substr(at, end - at), slice, has_slice, why)) {
            error = line_fault(number, why);
            return false;
        }
        if (has_slice)
            slices.push_back(std::move(slice));
        // Steps over the newline, or past the end after a last line without one; a closing newline
        // therefore starts no extra line.
        at = end + 1;
    }
    return true;
}

ReplayRead read_replay_slice(ReplayReader& reader, ReplaySlice& slice, std::string& error)
{
    for (;;) {
        reader.line.clear();
        int c = 0;
        // One byte more than a line may have is enough to know it is too long.
        while (reader.line.size() <= MAX_REPLAY_LINE && (c = getc_unlocked(reader.file)) != EOF && c != '\n')
            reader.line.push_back(static_cast<char>(c));
        bool ended = reader.line.size() <= MAX_REPLAY_LINE && c == EOF;
        // EOF stands for a failed read as well as the end. The line in progress is not counted
        // yet, hence the + 1, and what was read of it is dropped.
        if (ended && std::ferror(reader.file)) {
            error = line_fault(reader.line_number + 1, std::string("cannot be read: ") + std::strerror(errno));
            return ReplayRead::bad;
        }
        // Text before the end of the file without a newline is still a line and goes on to be
        // parsed.
        if (ended && reader.line.empty())
            return ReplayRead::end;
        reader.line_number++;
        bool has_slice;
        std::string why;
        if (!parse_line(reader.line, slice, has_slice, why)) {
            error = line_fault(reader.line_number, why);
            return ReplayRead::bad;
        }
        if (has_slice)
            return ReplayRead::slice;
        if (ended)
            return ReplayRead::end;
    }
}

std::string format_replay_slice(const ReplaySlice& slice)
{
    // Without the "-" a slice with no keys would have only two fields and be refused when read
    // back.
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
