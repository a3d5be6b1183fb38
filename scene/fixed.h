// 16.16 fixed point, the wrapping 32-bit helpers every stage shares, and the
// double-to-integer rule used at start-up.
#pragma once

#include <cstdint>

// Signed 32-bit number with 16 fraction bits: 1.0 is 0x10000.
using Fixed = int32_t;

constexpr int FRACTION_BITS = 16;
constexpr Fixed FIXED_ONE = 0x10000;
// 1.0 as a Fixed, as a real: what a Fixed is divided by to give its value.
constexpr double FIXED_SCALE = 65536.0;

// Two's-complement sums, differences, negations and products that wrap
// modulo 2^32, written through unsigned arithmetic so nothing is undefined.
inline int32_t wrap_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t wrap_neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
inline int32_t wrap_mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// a << n keeping the low 32 bits (a may be negative).
inline int32_t wrap_shl(int32_t a, int n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << n); }

// Integer to Fixed: the whole value shifted into the integer bits.
inline Fixed int_to_fixed(int32_t i) { return wrap_shl(i, FRACTION_BITS); }

// Integer part of a Fixed, rounded toward minus infinity.
inline int32_t fixed_to_int(Fixed f) { return f >> FRACTION_BITS; }

// Rounded product: bits 16..47 of a*b + 0x8000; an exact half rounds upward.
inline Fixed fixed_mul(Fixed a, Fixed b)
{
    int64_t p = static_cast<int64_t>(a) * static_cast<int64_t>(b) + 0x8000;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(p >> FRACTION_BITS)));
}

// Truncating quotient a / b. A zero divisor gives 0 and a quotient outside
// the 32-bit range keeps its low 32 bits, so extreme clipping edges never trap.
inline Fixed fixed_div(Fixed a, Fixed b)
{
    if (b == 0)
        return 0;
    int64_t dividend = static_cast<int64_t>(a) * FIXED_ONE;  // |dividend| <= 2^47: no overflow
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(dividend / b)));
}

// Double to int, truncated toward zero; NaN or out of range gives INT32_MIN.
int32_t truncate_to_int(double v);
