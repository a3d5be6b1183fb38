// Arbitrary bytes as binary or ASCII STL through v10 import, under the rule of
// import_fuzz.h. No file is read: files the model names are refused.
//
// Input: the flags, colour and scale bytes of import_fuzz.h, a limits
// byte (0 the viewer's, n: n vertices and n polygons), then the file.
#include "import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ByteReader in(data, size);
    ImportOptions options = fuzz::import_options(in);
    fuzz::import_limits(in, options);
    std::string bytes(reinterpret_cast<const char*>(in.rest()), in.left());
    ModelFormat format = ModelFormat::stl;
    fuzz::check_import(options, size, [&](ImportedModel& out, std::string& error) {
        return import_model_bytes(bytes, format, options, out, error);
    });
    return 0;
}
