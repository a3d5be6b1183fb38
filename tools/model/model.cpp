// Encoding, checking and safely writing V10 files, and reading them back
// through the viewer's loader.
#include "tools/model/model.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "display/video.h"
#include "media/dac_colour.h"
#include "pipeline/pipeline.h"
#include "scene/tables.h"
#include "scene/v10.h"
#include "tools/model/counted.h"

namespace {

constexpr int COLOR_BYTE_MASK = 0xFF;

// Appends the low 16 bits of value, low byte first. Negative numbers come out in two's complement:
// -100 is 0xFF9C, written as 9C FF. A value outside 16 bits wraps silently, so ranges must be
// checked before this.
void put_value(std::string& out, int value)
{
    uint16_t bits = static_cast<uint16_t>(value);
    out.push_back(static_cast<char>(bits & 0xFF));
    out.push_back(static_cast<char>(bits >> 8));
}

std::string strip_leading_line_ends(const char* message)
{
    std::string text = message;
    size_t start = text.find_first_not_of('\n');
    // A message of nothing but line ends, or an empty one, gives an empty string.
    return start == std::string::npos ? std::string() : text.substr(start);
}

}  // namespace

// The layout has no separators or offsets: each count tells a reader how many records or indices
// follow, so the order of these writes is the format itself.
std::string v10_encode(const Model& model)
{
    std::string out;
    put_value(out, static_cast<int>(model.vertices.size()));
    for (const auto& v : model.vertices)
        for (int c : v)
            put_value(out, c);
    put_value(out, static_cast<int>(model.polygons.size()));
    for (const ModelPolygon& p : model.polygons) {
        put_value(out, static_cast<int>(p.index.size()));
        for (int i : p.index)
            put_value(out, i);
        put_value(out, p.color & COLOR_BYTE_MASK);
    }
    return out;
}

bool model_fits(const Model& model, std::string& error)
{
    // Stays 0 for a model without polygons, which then passes the last test below.
    size_t largest = 0;
    for (const ModelPolygon& p : model.polygons)
        largest = std::max(largest, p.index.size());
    if (model.vertices.size() <= MAX_VERTICES && model.polygons.size() <= MAX_POLYGONS && largest <= MAX_POLY_VERTS)
        return true;
    error = "the model has " + counted(model.vertices.size(), "vertex", "vertices") + " and " +
            counted(model.polygons.size(), "polygon", "polygons") + " of up to " +
            counted(largest, "vertex", "vertices") + ", but the viewer takes at most " + std::to_string(MAX_VERTICES) +
            " vertices and " + std::to_string(MAX_POLYGONS) + " polygons of up to " + std::to_string(MAX_POLY_VERTS) +
            " vertices";
    return false;
}

OutputResult write_v10_output(const std::string& path, const Model& model, std::string& error)
{
    // Must come before the encoding, which would cut a count too large for 16 bits to a smaller
    // one. The output is opened only after both this check and the loader's have passed, so a
    // refused model leaves an existing file as it was.
    if (!model_fits(model, error))
        return OutputResult::failed;
    std::string bytes = v10_encode(model);
    char message[V10_MESSAGE_SIZE];
    if (!v10_check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message, sizeof message)) {
        error = "internal error, the model would not load: " + strip_leading_line_ends(message);
        return OutputResult::failed;
    }
    return write_output(path, bytes, error);
}

bool load_v10_input(const std::string& path, std::string& error)
{
    int fd = open_input_file(path, error);
    if (fd < 0)
        return false;
    // A loadable model lies within the first V10_MAX_BYTES; later bytes are never read.
    std::string bytes(V10_MAX_BYTES, '\0');
    size_t size = 0;
    // One read may return fewer bytes than asked for, so it goes on until the buffer is full or
    // the file ends.
    while (size < bytes.size()) {
        ssize_t n = read(fd, &bytes[size], bytes.size() - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Taken before close, which may change errno.
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        size += static_cast<size_t>(n);
    }
    close(fd);
    char message[V10_MESSAGE_SIZE];
    // Passes size, the bytes really read, not bytes.size(): the rest of the buffer is zero padding
    // and no part of the file.
    if (!v10_load_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), size, message, sizeof message)) {
        error = strip_leading_line_ends(message);
        if (!error.empty() && error.back() == '\n')
            error.pop_back();
        return false;
    }
    return true;
}

bool read_v10_file(const std::string& path, Model& model, std::string& error)
{
    // The model travels through the global scene tables: loading fills them, and the loops below
    // copy them out. The caller's model is cleared only once loading has succeeded, so a failure
    // leaves it unchanged.
    if (!load_v10_input(path, error))
        return false;
    model = Model();
    for (int i = 0; i < vertex_count; i++) {
        const Vertex& v = vertex_table[i];
        model.vertices.push_back({fixed_to_int(v.x), fixed_to_int(v.y), fixed_to_int(v.z)});
    }
    for (int i = 0; i < polygon_count; i++) {
        const Polygon& p = polygon_table[i];
        model.polygons.push_back({std::vector<int>(p.index, p.index + p.count), p.color});
    }
    return true;
}

std::array<uint8_t, 3> ramp_color(int ramp)
{
    // The first entry of the ramp's run of SHADE_LEVELS entries. The mask wraps a ramp past the
    // end of the palette back into it, so that a color of up to 255 still reads within the table.
    const uint8_t* dac = palette[(ramp * SHADE_LEVELS) & (PALETTE_ENTRIES - 1)];
    return {widen_dac_component(dac[0]), widen_dac_component(dac[1]), widen_dac_component(dac[2])};
}

// Tries every shade of every shaded ramp and returns the ramp of the closest one, not the shade.
// The result depends on what the palette holds at the time of the call.
int nearest_ramp(double red, double green, double blue)
{
    int best = FIRST_SHADED_RAMP;
    double best_distance = -1;
    for (int r = FIRST_SHADED_RAMP; r <= LAST_SHADED_RAMP; r++)
        for (int k = 0; k < SHADE_LEVELS; k++) {
            const uint8_t* dac = palette[r * SHADE_LEVELS + k];
            double dr = widen_dac_component(dac[0]) - red, dg = widen_dac_component(dac[1]) - green,
                   db = widen_dac_component(dac[2]) - blue;
            // The squared distance orders the shades just as the true one would, so no root is
            // taken.
            double d = dr * dr + dg * dg + db * db;
            // A negative best_distance means nothing has been compared yet. With the strict
            // comparison, a tie keeps the lower ramp.
            if (best_distance < 0 || d < best_distance) {
                best = r;
                best_distance = d;
            }
        }
    return best;
}
