// What the fuzz targets share: stopping on a broken rule, and reading the
// input as little-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// For checks that walk whole screens: traced comparisons there would only
// slow the run and guide the fuzzer toward nothing.
#define FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))

namespace fuzz {

// Stops the run (libFuzzer saves the input) when a check names a fault.
inline void require(const std::string& fault, const char* where)
{
    if (fault.empty())
        return;
    std::fprintf(stderr, "%s: %s\n", where, fault.c_str());
    std::abort();
}

inline void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Fields taken from the front of the input; past its end every field is 0.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool at_end() const { return at_ >= size_; }
    size_t left() const { return at_ < size_ ? size_ - at_ : 0; }

    uint32_t take(int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; i++, at_++)
            if (at_ < size_)
                value |= static_cast<uint32_t>(data_[at_]) << (8 * i);
        return value;
    }
    uint8_t u8() { return static_cast<uint8_t>(take(1)); }
    uint16_t u16() { return static_cast<uint16_t>(take(2)); }
    int16_t i16() { return static_cast<int16_t>(take(2)); }
    int32_t i32() { return static_cast<int32_t>(take(4)); }

    // The bytes not read yet.
    const uint8_t* rest() const { return data_ + (at_ < size_ ? at_ : size_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace fuzz
