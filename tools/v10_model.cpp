// Encoding, checking and safely writing V10 files, and reading them back
// through the viewer's loader.
#include "tools/v10_model.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "display/video.h"
#include "hosts/shared/png.h"
#include "pipeline/pipeline.h"
#include "scene/tables.h"
#include "scene/v10.h"

namespace {

// Turns a Model into the 16-bit values of a V10 file and back, and matches colours to palette
// ramps. Writing goes through model_fits, v10_encode and v10_check before write_file_atomically
// touches the disk, so a model that fails a check leaves the old file as it was. Reading lets
// v10_load_file fill the shared vertex and polygon tables and then copies them into a Model.
constexpr int COLOR_BYTE_MASK = 0xFF;
constexpr mode_t ORDINARY_FILE_MODE = 0666;  // less the umask, as fopen would make it

// umask hands back the old mask only while setting a new one, so it is set to 0 and restored at
// once.
mode_t current_umask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Low byte first, whatever the machine's own order: -2 becomes 0xFFFE and is written FE FF. The
// cast keeps only the low 16 bits, so ranges must be checked before encoding.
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
    return start == std::string::npos ? std::string() : text.substr(start);
}

}  // namespace

// Does not check limits itself; write_v10_file runs model_fits first. Three vertices and one
// triangle give 2 + 18 + 2 + 2 + 6 + 2 = 32 bytes.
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
    // Stays 0 when there are no polygons, so an empty list passes this test.
    size_t largest = 0;
    for (const ModelPolygon& p : model.polygons)
        largest = std::max(largest, p.index.size());
    if (model.vertices.size() <= MAX_VERTICES && model.polygons.size() <= MAX_POLYGONS && largest <= MAX_POLY_VERTS)
        return true;
    error = "the model has " + std::to_string(model.vertices.size()) + " vertices and " +
            std::to_string(model.polygons.size()) + " polygons of up to " + std::to_string(largest) +
            " vertices, but the viewer takes at most " + std::to_string(MAX_VERTICES) + " vertices and " +
            std::to_string(MAX_POLYGONS) + " polygons of up to " + std::to_string(MAX_POLY_VERTS) + " vertices";
    return false;
}

bool write_file_atomically(const std::string& path, const std::string& bytes, std::string& error)
{
    // The temporary file sits beside the target because rename replaces a file in one step only
    // within a file system. mkstemp overwrites the X's, hence the writable, null-terminated copy
    // of the name.
    std::string temp = path + ".partial-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // write may take fewer bytes than asked or be interrupted by a signal, so the loop carries on
    // from done until everything is out or an error stops it.
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    int saved = errno;
    bool ok = done == bytes.size();
    // mkstemp makes the file private; a model is an ordinary file.
    ok = ok && fchmod(fd, ORDINARY_FILE_MODE & ~current_umask()) == 0;
    if (!ok)
        saved = errno;
    // close can report a write error that came late, so it has to succeed before the rename puts
    // the new file in place of the old one.
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(name.data(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(name.data());
        error = "cannot write " + path + ": " + std::strerror(saved);
    }
    return ok;
}

bool write_v10_file(const std::string& path, const Model& model, std::string& error)
{
    if (!model_fits(model, error))
        return false;
    std::string bytes = v10_encode(model);
    char message[V10_MESSAGE_SIZE];
    // The encoded bytes must pass the loader's own check before any file is created.
    if (!v10_check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message, sizeof message)) {
        error = "internal error, the model would not load: " + strip_leading_line_ends(message);
        return false;
    }
    return write_file_atomically(path, bytes, error);
}

bool read_v10_file(const std::string& path, Model& model, std::string& error)
{
    char message[V10_MESSAGE_SIZE];
    V10Result result = v10_load_file(path.c_str(), message, sizeof message);
    if (result != V10Result::loaded) {
        error = strip_leading_line_ends(result == V10Result::cannot_open ? CANNOT_OPEN_TEXT : message);
        if (!error.empty() && error.back() == '\n')
            error.pop_back();
        return false;
    }
    // Cleared only after a successful load, so a failed read leaves the caller's model unchanged.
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
    // The mask keeps the index below PALETTE_ENTRIES for any ramp number.
    const uint8_t* dac = palette[(ramp * SHADE_LEVELS) & (PALETTE_ENTRIES - 1)];
    return {widen_dac_component(dac[0]), widen_dac_component(dac[1]), widen_dac_component(dac[2])};
}

// Compares squared RGB distance with every shade of each shaded ramp, so a dark colour can match a
// ramp by its dark end. The strict comparison gives ties to the lower ramp; -1 means nothing has
// been compared yet.
int nearest_ramp(double red, double green, double blue)
{
    int best = FIRST_SHADED_RAMP;
    double best_distance = -1;
    for (int r = FIRST_SHADED_RAMP; r <= LAST_SHADED_RAMP; r++)
        for (int k = 0; k < SHADE_LEVELS; k++) {
            const uint8_t* dac = palette[r * SHADE_LEVELS + k];
            double dr = widen_dac_component(dac[0]) - red, dg = widen_dac_component(dac[1]) - green,
                   db = widen_dac_component(dac[2]) - blue;
            double d = dr * dr + dg * dg + db * db;
            if (best_distance < 0 || d < best_distance) {
                best = r;
                best_distance = d;
            }
        }
    return best;
}
