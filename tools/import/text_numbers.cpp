// Strict decimal numbers and quoted lines for the text readers.
#include "tools/import/text_numbers.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

constexpr size_t QUOTED_LENGTH = 60;
constexpr char DELETE_CHARACTER = '\x7F';

// The cast matters: isdigit is undefined for negative values, which bytes above 0x7F become where
// char is signed.
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool is_decimal_number(const std::string& word)
{
    size_t i = 0, n = word.size();
    if (i < n && (word[i] == '+' || word[i] == '-'))
        i++;
    size_t digits = 0;
    while (i < n && digit(word[i]))
        i++, digits++;
    if (i < n && word[i] == '.') {
        i++;
        while (i < n && digit(word[i]))
            i++, digits++;
    }
    // Digits on either side of the point count together, so "5." and ".5" pass, while "+", "." and
    // an empty word stop here.
    if (digits == 0)
        return false;
    if (i < n && (word[i] == 'e' || word[i] == 'E')) {
        i++;
        if (i < n && (word[i] == '+' || word[i] == '-'))
            i++;
        size_t exponent = 0;
        while (i < n && digit(word[i]))
            i++, exponent++;
        // An exponent mark needs digits after it: "1e5" passes, "1e" and "1e+" do not.
        if (exponent == 0)
            return false;
    }
    return i == n;
}

bool parse_decimal(const std::string& word, double& out)
{
    if (!is_decimal_number(word))
        return false;
    double v = std::strtod(word.c_str(), nullptr);
    // The form alone does not bound the size: "1e999" is well formed but overflows to infinity. It
    // is refused here, with out left as it was.
    if (!std::isfinite(v))
        return false;
    out = v;
    return true;
}

std::string quoted(const std::string& text)
{
    std::string shown;
    for (char c : text.substr(0, QUOTED_LENGTH))
        shown += static_cast<unsigned char>(c) < ' ' || c == DELETE_CHARACTER ? '?' : c;
    return "\"" + shown + (text.size() > QUOTED_LENGTH ? "...\"" : "\"");
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

bool WordReader::next(std::string& word)
{
    while (at_ < text_.size() && (blank(text_[at_]) || text_[at_] == '\n')) {
        // A line end is counted when the next word is sought, not when a word stops at it, so
        // line() still gives the line of the word just read.
        if (text_[at_] == '\n')
            line_++;
        at_++;
    }
    if (at_ >= text_.size())
        return false;
    size_t start = at_;
    while (at_ < text_.size() && !blank(text_[at_]) && text_[at_] != '\n')
        at_++;
    word.assign(text_, start, at_ - start);
    return true;
}

void WordReader::skip_line()
{
    // Stops at the line end without passing it, so that next() counts it.
    while (at_ < text_.size() && text_[at_] != '\n')
        at_++;
}
