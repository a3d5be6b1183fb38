// Global operator new and delete that count the bytes held, for the
// import's memory rule.
#include "import_memory.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Bytes held through operator new now, and the most since the last reset;
// written by the operators below (the fuzz targets run on one thread).
size_t held;
size_t peak;

void* counted_new(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    held += malloc_usable_size(p);
    if (held > peak)
        peak = held;
    return p;
}

void counted_delete(void* p) noexcept
{
    if (!p)
        return;
    held -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

namespace fuzz {

size_t memory_held() { return held; }
size_t memory_peak() { return peak; }
void reset_memory_peak() { peak = held; }

}  // namespace fuzz

void* operator new(size_t size) { return counted_new(size); }
void* operator new[](size_t size) { return counted_new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return counted_new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, size_t) noexcept { counted_delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_delete(p); }
