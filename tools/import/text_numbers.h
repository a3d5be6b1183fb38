// Numbers and lines of text model files (OBJ, ASCII STL, ASCII PLY), read
// strictly, and lines quoted safely in messages.
#pragma once

#include <string>

// A decimal number as model files write them: a sign, digits with an
// optional point, an optional exponent; nothing else ("nan", "inf" and
// hexadecimal are not numbers here).
bool is_decimal_number(const std::string& word);

// The word's value when it is a decimal number with a finite value.
bool parse_decimal(const std::string& word, double& out);

// Text as a message shows it: in quotes, cut short, control characters as '?'.
std::string quoted(const std::string& text);

// Words of a text one after another, separated by blanks and line ends,
// with the number of the line each is on.
class WordReader {
public:
    WordReader(const std::string& text, size_t start = 0) : text_(text), at_(start) {}

    // The next word, or false at the end of the text.
    bool next(std::string& word);
    // The line of the word read last (from 1), and how far the reader is.
    size_t line() const { return line_; }
    size_t offset() const { return at_; }
    // Skips the rest of the current line.
    void skip_line();

private:
    const std::string& text_;
    size_t at_;
    size_t line_ = 1;
};
