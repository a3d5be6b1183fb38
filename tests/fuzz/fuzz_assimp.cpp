// Arbitrary bytes through v10 import's assimp reader, under the rule of
// import_fuzz.h. No file is read: files the model names are refused.
//
// Input: the flags, colour and scale bytes of import_fuzz.h, a limits
// byte (0 the viewer's, n: n vertices and n polygons), a byte choosing the
// file's extension from NAMES (the reader is chosen by content first, so
// the name matters only where no reader knows the content), then the file.
#include "import_fuzz.h"
#include "tools/import/assimp_read.h"

#include <cstring>

namespace {

// The formats people have most, and some of the old games' ones.
constexpr const char* NAMES[] = {"model.dae", "model.fbx", "model.3ds", "model.ac",  "model.x",    "model.lwo",
                                 "model.blend", "model.ase", "model.amf", "model.gltf", "model.off", "model.ms3d",
                                 "model.md2", "model.md3", "model.smd", "model.x3d", "model.3mf", "model.b3d"};

// assimp's text readers reserve room by the counts a file gives: a count of
// ten million asks for gigabytes at once. The import refuses such a file
// (the allocation fails and assimp gives up on it) or takes the memory, but
// under AddressSanitizer a failed allocation ends the run and the fuzzer
// stops at 2 GB, so inputs with whole numbers that large are not run
// (decimal fractions, after a '.', may be long).
constexpr size_t LONGEST_WHOLE_NUMBER = 6;

bool has_huge_number(const std::string& bytes)
{
    size_t run = 0;
    bool fraction = false;
    for (char c : bytes) {
        if (c >= '0' && c <= '9') {
            if (++run > LONGEST_WHOLE_NUMBER && !fraction)
                return true;
        } else {
            fraction = c == '.';
            run = 0;
        }
    }
    return false;
}

// assimp's COLLADA reader loops, growing its table, on a number list that
// holds anything but numbers ("<p>1 x 2</p>", "<p>1 8. 2</p>"): the import
// stops it at its memory bound and refuses the file, but in this process
// it would take all the fuzzer's memory, so such inputs are not run.
struct NumberList {
    const char* open;
    const char* allowed;  // besides white space
};
constexpr NumberList NUMBER_LISTS[] = {{"<p>", "0123456789"},      {"<p ", "0123456789"},
                                       {"<vcount", "0123456789"},  {"<v>", "0123456789"},
                                       {"<v ", "0123456789"},      {"<h>", "0123456789"},
                                       {"<int_array", "0123456789-"}, {"<float_array", "0123456789+-.eE"}};

bool collada_list_with_non_number(const std::string& bytes)
{
    if (bytes.find("COLLADA") == std::string::npos)
        return false;
    for (const NumberList& list : NUMBER_LISTS)
        for (size_t at = bytes.find(list.open); at != std::string::npos; at = bytes.find(list.open, at + 1)) {
            size_t start = bytes.find('>', at);
            if (start == std::string::npos)
                return true;
            size_t end = std::min(bytes.find('<', start), bytes.size());
            for (size_t i = start + 1; i < end; i++)
                if (bytes[i] == '\0' || !(std::strchr(list.allowed, bytes[i]) || std::strchr(" \t\r\n", bytes[i])))
                    return true;
        }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ByteReader in(data, size);
    ImportOptions options = fuzz::import_options(in);
    fuzz::import_limits(in, options);
    const char* name = NAMES[in.u8() % std::size(NAMES)];
    std::string bytes(reinterpret_cast<const char*>(in.rest()), in.left());
    if (has_huge_number(bytes) || collada_list_with_non_number(bytes))
        return 0;
    // assimp's own memory is bounded by the child process v10 import reads
    // it in, not by the rule of the import's own readers.
    fuzz::check_import(
        options, size,
        [&](ImportedModel& out, std::string& error) {
            return import_with_assimp(bytes, name, options, out, error, false);  // in this process
        },
        false);
    return 0;
}
