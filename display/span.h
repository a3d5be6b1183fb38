// Writing one span of a row: the stores the fills share. Must set the bytes
// the block fill of a span in reference::fill_polygon (reference/frame.cpp)
// sets, and no others.
#pragma once

#include <cstdint>
#include <cstring>

// 16 bytes of a row, the unit spans are written in.
using Block = uint8_t __attribute__((vector_size(16)));
constexpr int32_t BLOCK_BYTES = sizeof(Block);

inline Block block_of(uint8_t value)
{
    return Block{value, value, value, value, value, value, value, value,
                 value, value, value, value, value, value, value, value};
}

template <class V>
inline void store_bytes(void* at, V v)
{
    std::memcpy(at, &v, sizeof v);
}

// Sets n > 0 bytes at `at` to the byte of b with stores that may overlap:
// two of the largest size that fits twice up to 32 bytes, four blocks up
// to 64, eight up to 128, and beyond that blocks one after another and a
// last one that ends at the end. Nothing is read back, so no store waits
// for the spans just written beside it. The frame benchmark found these
// faster than the library's block fill, whose call costs more than the
// pixels of spans this short, the longest being one row of 320.
inline void fill_span(uint8_t* at, int32_t n, Block b)
{
    if (n <= BLOCK_BYTES) {
        if (n >= 8) {
            uint64_t w = reinterpret_cast<uint64_t __attribute__((vector_size(16)))>(b)[0];
            store_bytes(at, w);
            store_bytes(at + n - 8, w);
        } else if (n >= 4) {
            uint32_t w = reinterpret_cast<uint32_t __attribute__((vector_size(16)))>(b)[0];
            store_bytes(at, w);
            store_bytes(at + n - 4, w);
        } else if (n >= 2) {
            uint16_t w = reinterpret_cast<uint16_t __attribute__((vector_size(16)))>(b)[0];
            store_bytes(at, w);
            store_bytes(at + n - 2, w);
        } else {
            *at = b[0];
        }
    } else if (n <= 2 * BLOCK_BYTES) {
        store_bytes(at, b);
        store_bytes(at + n - BLOCK_BYTES, b);
    } else if (n <= 4 * BLOCK_BYTES) {
        store_bytes(at, b);
        store_bytes(at + BLOCK_BYTES, b);
        store_bytes(at + n - 2 * BLOCK_BYTES, b);
        store_bytes(at + n - BLOCK_BYTES, b);
    } else if (n <= 8 * BLOCK_BYTES) {
        store_bytes(at, b);
        store_bytes(at + BLOCK_BYTES, b);
        store_bytes(at + 2 * BLOCK_BYTES, b);
        store_bytes(at + 3 * BLOCK_BYTES, b);
        store_bytes(at + n - 4 * BLOCK_BYTES, b);
        store_bytes(at + n - 3 * BLOCK_BYTES, b);
        store_bytes(at + n - 2 * BLOCK_BYTES, b);
        store_bytes(at + n - BLOCK_BYTES, b);
    } else {
        int32_t i = 0;
        for (; i + BLOCK_BYTES < n; i += BLOCK_BYTES)
            store_bytes(at + i, b);
        store_bytes(at + n - BLOCK_BYTES, b);
    }
}
