// Arbitrary bytes through v10 import's assimp reader, under the rule of
// import_fuzz.h. No file is read: files the model names are refused.
//
// Input: the flags, colour and scale bytes of import_fuzz.h, a limits
// byte (0 the viewer's, n: n vertices and n polygons), a byte choosing the
// file's extension from NAMES (the reader is chosen by content first, so
// the name matters only where no reader knows the content), then the file.
#include "import_fuzz.h"
#include "tools/assimp_read.h"

namespace {

// The formats people have most, and some of the old games' ones.
constexpr const char* NAMES[] = {"model.dae", "model.fbx", "model.3ds", "model.ac",  "model.x",    "model.lwo",
                                 "model.blend", "model.ase", "model.amf", "model.gltf", "model.off", "model.ms3d",
                                 "model.md2", "model.md3", "model.smd", "model.x3d", "model.3mf", "model.b3d"};

// assimp's text readers reserve room by the counts a file gives: a count of
// a billion asks for gigabytes at once. The import refuses such a file (the
// allocation fails and assimp gives up on it), but under AddressSanitizer a
// failed allocation ends the run, so inputs with such numbers are not run.
constexpr size_t LONGEST_NUMBER = 8;

bool has_huge_number(const std::string& bytes)
{
    size_t run = 0;
    for (char c : bytes) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run > LONGEST_NUMBER)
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
    if (has_huge_number(bytes))
        return 0;
    fuzz::check_import(options, [&](ImportedModel& out, std::string& error) {
        return import_with_assimp(bytes, name, options, out, error);
    });
    return 0;
}
