// Writing one span of a row: the stores the fills share.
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
// to 64. Longer spans go to the library's block fill, which the frame
// benchmark found faster there than a loop of blocks or an inline rep
// stosb; below 64 bytes its call costs more than the pixels. Nothing is
// read back, so no store waits for the spans just written beside it.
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
    } else {
        std::memset(at, b[0], n);
    }
}
