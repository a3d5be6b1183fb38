// Arbitrary bytes as a V10 file. The loader either loads a scene that meets
// every invariant, entry for entry the one a second, plain reading of the
// bytes finds, or refuses it with a whole message and leaves the tables
// empty.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scene/tables.h"
#include "scene/v10.h"
#include "scene_checks.h"

namespace {

// Feeds the same bytes to the real loader and to read_model(), a deliberately simple second
// reader, and requires both to give the same verdict. On acceptance check_same_as() compares the
// global tables with the Model entry by entry; on refusal the tables must be empty and the message
// well formed. Inputs longer than V10_MAX_BYTES are then loaded again, cut to that length, and
// must get the same verdict.
constexpr int MIN_POLYGON_VERTS = 3;
constexpr int COLOR_BYTE_MASK = 0xFF;
const std::string MESSAGE_START = "\n\nBad V10 file: ";
const std::string MESSAGE_END = ".\n";

// Holds plain integers as read, before any fixed-point conversion, so the comparison does not
// depend on how the loader stores them.
struct Model {
    std::vector<int> vertices;  // x, y, z of each, in file order
    struct Face {
        std::vector<int> index;
        int color;
    };
    std::vector<Face> faces;
};

// The file read word by word; false where it breaks a rule of the format
// or the capacities.
bool read_model(const uint8_t* data, size_t size, Model& model)
{
    size_t at = 0;
    auto word = [&](int& value) {
        // The position moves only after this check, so it never passes size and the unsigned
        // subtraction cannot wrap. A lone last byte counts as missing.
        if (size - at < 2)
            return false;
        // Low byte first, then sign-extended: FF FF gives 65535, which becomes -1, so large counts
        // and indices turn negative and fail the range tests.
        value = static_cast<int16_t>(data[at] | data[at + 1] << 8);
        at += 2;
        return true;
    };
    int vertices = 0, polygons = 0;
    if (!word(vertices) || vertices < 0 || vertices > MAX_VERTICES)
        return false;
    model.vertices.resize(3 * vertices);
    for (int& v : model.vertices)
        if (!word(v))
            return false;
    if (!word(polygons) || polygons < 0 || polygons > MAX_POLYGONS)
        return false;
    for (int p = 0; p < polygons; p++) {
        Model::Face face;
        int n = 0;
        if (!word(n) || n < MIN_POLYGON_VERTS || n > MAX_POLY_VERTS)
            return false;
        face.index.resize(n);
        // With zero vertices no index can pass, so an empty model is valid only if it also has
        // zero polygons.
        for (int& i : face.index)
            if (!word(i) || i < 0 || i >= vertices)
                return false;
        if (!word(face.color))
            return false;
        // Only the low byte of the colour word counts: 0x1234 is kept as 0x34, and no colour value
        // causes a refusal.
        face.color &= COLOR_BYTE_MASK;
        model.faces.push_back(face);
    }
    // Leftover bytes after the last polygon are not an error.
    return true;
}

bool ends_with(const std::string& text, const std::string& end)
{
    // The length test must come first, or the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void check_same_as(const Model& model)
{
    // Both totals are compared before the loops, which index the model's vectors by the table
    // counts.
    fuzz::require(vertex_count * 3 == static_cast<int>(model.vertices.size()), "vertex_count as in the file");
    fuzz::require(polygon_count == static_cast<int>(model.faces.size()), "polygon_count as in the file");
    for (int i = 0; i < vertex_count; i++) {
        const Vertex& v = vertex_table[i];
        fuzz::require(v.x == int_to_fixed(model.vertices[3 * i]) && v.y == int_to_fixed(model.vertices[3 * i + 1]) &&
                          v.z == int_to_fixed(model.vertices[3 * i + 2]),
                      "every vertex as in the file");
    }
    for (int i = 0; i < polygon_count; i++) {
        const Polygon& p = polygon_table[i];
        const Model::Face& f = model.faces[i];
        fuzz::require(p.count == static_cast<int>(f.index.size()) && p.color == f.color, "count and colour as in the file");
        // Reads as many entries of p.index as the model has, which is why the counts are compared
        // first.
        fuzz::require(std::equal(f.index.begin(), f.index.end(), p.index), "indices as in the file");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The tables persist between inputs, so a scene left from the previous one must not be
    // mistaken for this one's result.
    clear_scene();
    char message[V10_MESSAGE_SIZE];
    // Zeroing lets the success branch detect any text written by the loader.
    std::memset(message, 0, sizeof message);
    bool loaded = v10_load_bytes(data, size, message, sizeof message);
    Model model;
    bool valid = read_model(data, size, model);
    fuzz::require(loaded == valid, "the loader accepts exactly the files that meet the format and capacities");
    if (loaded) {
        fuzz::require(checks::loaded_scene_fault(), "loaded scene");
        check_same_as(model);
        fuzz::require(message[0] == 0, "a loaded file prints no message");
    } else {
        fuzz::require(checks::empty_scene_fault(), "refused file");
        // The length is bounded by the buffer, so a message without a terminator is not read past
        // its end.
        std::string text(message, strnlen(message, sizeof message));
        fuzz::require(text.compare(0, MESSAGE_START.size(), MESSAGE_START) == 0 && ends_with(text, MESSAGE_END),
                      "a refusal says \"Bad V10 file: ...\" in a whole line");
    }
    // Bytes past the largest loadable model are never read.
    if (size > V10_MAX_BYTES) {
        clear_scene();
        // Only the verdict is compared this time; the tables and message are not examined again.
        fuzz::require(v10_load_bytes(data, V10_MAX_BYTES, message, sizeof message) == loaded,
                      "the first V10_MAX_BYTES decide alone");
    }
    return 0;
}
