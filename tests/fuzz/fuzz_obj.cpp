// Arbitrary bytes as an OBJ file through v10 import's OBJ code, under the
// rule of import_fuzz.h.
//
// Input: a flags byte (1 z up, 2 flip winding, 4 keep origin, 8 one colour
// for every face, 16 a fixed scale, 32 a material library, 64 no
// simplifying), the colour byte, the scale byte (an entry of SCALES), then
// the OBJ text; with flag 32 the text up to its first zero byte is the OBJ
// and the rest the library.
#include "import_fuzz.h"
#include "tools/import/obj_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ByteReader in(data, size);
    uint8_t flags = size > 0 ? data[0] : 0;
    ImportOptions options = fuzz::import_options(in);
    std::string text(reinterpret_cast<const char*>(in.rest()), in.left());
    if (size_t zero = text.find('\0'); flags & fuzz::FLAG_MATERIALS && zero != std::string::npos) {
        options.mtl_text = text.substr(zero + 1);
        text.resize(zero);
    }
    fuzz::check_import(options, size, [&](ImportedModel& out, std::string& error) {
        return import_obj_text(text, options, out, error);
    });
    return 0;
}
