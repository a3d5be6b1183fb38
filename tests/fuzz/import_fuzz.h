// What the import's fuzz targets share: the options from the input's first
// bytes, and the rule every import keeps: memory within its share of the
// input, and a refusal that says why and leaves the model it was given
// untouched, or a model within the limits that the real loader takes and
// the pipeline draws without fault.
#pragma once

#include <array>
#include <string>

#include "app/mouse_camera.h"
#include "fuzz_support.h"
#include "import_memory.h"
#include "pipeline/pipeline.h"
#include "scene_checks.h"
#include "tools/import/convert.h"
#include "tools/import/formats.h"
#include "tools/model/model.h"

namespace fuzz {

constexpr uint8_t FLAG_Z_UP = 1, FLAG_FLIP = 2, FLAG_KEEP_ORIGIN = 4, FLAG_ONE_COLOR = 8, FLAG_SCALE = 16,
                  FLAG_MATERIALS = 32, FLAG_NO_SIMPLIFY = 64;
constexpr double SCALES[] = {1e-9, 0.001, 1, 37.5, 1e6, 1e300};
constexpr int MIN_POLYGON_VERTS = 3;
constexpr int MAX_COLOR = 255;

// A flags byte (the FLAG_ bits), the colour byte, the scale byte (an
// entry of SCALES).
inline ImportOptions import_options(ByteReader& in)
{
    ImportOptions options;
    uint8_t flags = in.u8();
    uint8_t color = in.u8();
    uint8_t scale = in.u8();
    options.z_up = (flags & FLAG_Z_UP) != 0;
    options.flip_winding = flags & FLAG_FLIP;
    options.keep_origin = flags & FLAG_KEEP_ORIGIN;
    options.simplify = !(flags & FLAG_NO_SIMPLIFY);
    if (flags & FLAG_ONE_COLOR)
        options.color = color;
    if (flags & FLAG_SCALE)
        options.scale = SCALES[scale % std::size(SCALES)];
    return options;
}

// The limits byte: 0 keeps the viewer's, n gives n vertices and n polygons,
// so that small inputs are simplified too.
inline void import_limits(ByteReader& in, ImportOptions& options)
{
    if (uint8_t limit = in.u8()) {
        options.max_vertices = limit;
        options.max_polygons = limit;
    }
}

inline void check_model(const Model& model, const ImportOptions& options)
{
    std::string error;
    require(model_fits(model, error), "an imported model fits the capacities");
    require(model.vertices.size() <= static_cast<size_t>(options.max_vertices) &&
                model.polygons.size() <= static_cast<size_t>(options.max_polygons),
            "an imported model keeps to the limits asked for");
    for (const auto& v : model.vertices)
        for (int c : v)
            require(c >= COORD_MIN && c <= COORD_MAX, "every coordinate within the 16-bit range");
    for (const ModelPolygon& p : model.polygons) {
        require(p.index.size() >= MIN_POLYGON_VERTS, "every polygon has 3 vertices or more");
        for (int i : p.index)
            require(i >= 0 && i < static_cast<int>(model.vertices.size()), "every index names a vertex");
        require(p.color >= 0 && p.color <= MAX_COLOR, "every colour is a ramp 0..255");
    }
}

// The model through the viewer: its file form loads and a frame from the
// start camera keeps every rule.
inline void check_in_viewer(const Model& model)
{
    std::string bytes = v10_encode(model);
    require(checks::load_fault(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "the imported model");
    init_camera();
    render_frame();
    require(checks::frame_fault(), "frame of the import");
}

// Runs one import of an input of input_size bytes and checks the rule,
// and that it held no more memory than its share (unless memory_rule is
// false: a library whose memory the import bounds by other means).
template <typename Import>
void check_import(const ImportOptions& options, size_t input_size, Import import, bool memory_rule = true)
{
    ImportedModel out;
    out.model.vertices = {{7, 8, 9}};  // must survive a refusal
    std::string error;
    size_t before = memory_held();
    reset_memory_peak();
    bool imported = import(out, error);
    require(!memory_rule || memory_peak() - before <= IMPORT_MEMORY_ALLOWANCE + IMPORT_MEMORY_PER_INPUT_BYTE * input_size,
            "an import holds at most 64 MiB and 1024 bytes an input byte");
    if (!imported) {
        require(!error.empty(), "a refusal says why");
        require(out.model.vertices.size() == 1 && out.model.vertices[0] == std::array<int, 3>{7, 8, 9} &&
                    out.model.polygons.empty(),
                "a refusal leaves the model untouched");
        return;
    }
    check_model(out.model, options);
    check_in_viewer(out.model);
}

}  // namespace fuzz
