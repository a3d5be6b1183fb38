// The memory the import's fuzz targets take through operator new: what is
// held now and the most held since the last reset, counted by the global
// operator new and delete of import_memory.cpp.
#pragma once

#include <cstddef>

namespace fuzz {

// Bytes held now through operator new.
size_t memory_held();
// The most bytes held since reset_memory_peak.
size_t memory_peak();
void reset_memory_peak();

// The most one import may take beyond what was held before it: a fixed
// allowance, and a multiple of its input's size.
constexpr size_t IMPORT_MEMORY_ALLOWANCE = size_t{64} << 20;
constexpr size_t IMPORT_MEMORY_PER_INPUT_BYTE = 1024;

}  // namespace fuzz
