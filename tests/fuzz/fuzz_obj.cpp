// Arbitrary bytes as an OBJ file through v10 from-obj's import code. It is
// either refused with a message, leaving the model it was given untouched,
// or it gives a model within the viewer's capacities and coordinate range
// that the real loader takes and the pipeline draws without fault.
//
// Input: a flags byte (1 z up, 2 flip winding, 4 keep origin, 8 one colour
// for every face, 16 a fixed scale, 32 a material library), the colour
// byte, the scale byte (an entry of SCALES), then the OBJ text; with flag 32
// the text up to its first zero byte is the OBJ and the rest the library.
#include <array>
#include <string>

#include "app/camera.h"
#include "fuzz_support.h"
#include "pipeline/pipeline.h"
#include "scene_checks.h"
#include "tools/v10_model.h"
#include "tools/v10_obj_import.h"

namespace {

constexpr uint8_t FLAG_Z_UP = 1, FLAG_FLIP = 2, FLAG_KEEP_ORIGIN = 4, FLAG_ONE_COLOR = 8, FLAG_SCALE = 16,
                  FLAG_MATERIALS = 32;
constexpr double SCALES[] = {1e-9, 0.001, 1, 37.5, 1e6, 1e300};
constexpr int MIN_POLYGON_VERTS = 3;
constexpr int MAX_COLOR = 255;

// The options from the first bytes; text becomes the OBJ text alone.
ImportOptions options_from(fuzz::ByteReader& in, std::string& text)
{
    ImportOptions options;
    uint8_t flags = in.u8();
    uint8_t color = in.u8();
    uint8_t scale = in.u8();
    options.z_up = flags & FLAG_Z_UP;
    options.flip_winding = flags & FLAG_FLIP;
    options.keep_origin = flags & FLAG_KEEP_ORIGIN;
    if (flags & FLAG_ONE_COLOR)
        options.color = color;
    if (flags & FLAG_SCALE)
        options.scale = SCALES[scale % std::size(SCALES)];
    text.assign(reinterpret_cast<const char*>(in.rest()), in.left());
    if (size_t zero = text.find('\0'); flags & FLAG_MATERIALS && zero != std::string::npos) {
        options.mtl_text = text.substr(zero + 1);
        text.resize(zero);
    }
    return options;
}

void check_model(const Model& model)
{
    std::string error;
    fuzz::require(model_fits(model, error), "an imported model fits the capacities");
    for (const auto& v : model.vertices)
        for (int c : v)
            fuzz::require(c >= COORD_MIN && c <= COORD_MAX, "every coordinate within the 16-bit range");
    for (const ModelPolygon& p : model.polygons) {
        fuzz::require(p.index.size() >= MIN_POLYGON_VERTS, "every polygon has 3 vertices or more");
        for (int i : p.index)
            fuzz::require(i >= 0 && i < static_cast<int>(model.vertices.size()), "every index names a vertex");
        fuzz::require(p.color >= 0 && p.color <= MAX_COLOR, "every colour is a ramp 0..255");
    }
}

// The model through the viewer: its file form loads and a frame from the
// start camera keeps every rule.
void check_in_viewer(const Model& model)
{
    std::string bytes = v10_encode(model);
    fuzz::require(checks::load_fault(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "the imported model");
    init_camera();
    render_frame();
    fuzz::require(checks::frame_fault(), "frame of the import");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ByteReader in(data, size);
    std::string text;
    ImportOptions options = options_from(in, text);

    ImportedModel out;
    out.model.vertices = {{7, 8, 9}};  // must survive a refusal
    std::string error;
    if (!import_obj_text(text, options, out, error)) {
        fuzz::require(!error.empty(), "a refusal says why");
        fuzz::require(out.model.vertices.size() == 1 && out.model.vertices[0] == std::array<int, 3>{7, 8, 9} &&
                          out.model.polygons.empty(),
                      "a refusal leaves the model untouched");
        return 0;
    }
    check_model(out.model);
    check_in_viewer(out.model);
    return 0;
}
