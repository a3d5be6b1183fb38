// Reading V10 files: everything is checked before anything enters the tables.
#include "scene/v10.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/regular_file.h"
#include "scene/tables.h"

namespace {

// A model file is read into one fixed buffer, checked from end to end, and then walked a second
// time to fill the scene tables. The layout is a vertex count, vertex records of three values, a
// polygon count, and polygon records made of a count, that many vertex indices and a colour. The
// filling walk tests no bounds of its own and relies on v10_check having accepted the same bytes,
// so a change to the layout must be made in both walks. Failures come back as text in the caller's
// message buffer.
constexpr size_t VALUE_BYTES = 2;
constexpr size_t VERTEX_RECORD_BYTES = 3 * VALUE_BYTES;
constexpr int COLOR_BYTE_MASK = 0xFF;
constexpr int MIN_POLYGON_VERTS = 3;

// Raw file bytes, filled by v10_load_file; the loader's only buffer.
uint8_t file_bytes[V10_MAX_BYTES];

// One 16-bit little-endian two's-complement value, sign-extended.
int32_t read_value(const uint8_t* data, size_t offset)
{
    // The low byte comes first, and the narrowing to 16 bits gives the sign: FF FF reads as -1 and
    // 00 80 as -32768. Both bytes must exist, so callers test the length first.
    return static_cast<int16_t>(static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8)));
}

// Adding on the right avoids size - offset, which would wrap to a huge unsigned number once offset
// passed size. Data that ends exactly at offset + bytes is accepted.
bool ends_before(size_t size, size_t offset, size_t bytes) { return size < offset + bytes; }

const char* vertices_word(int32_t n) { return n == 1 ? "vertex" : "vertices"; }
const char* polygons_word(int32_t n) { return n == 1 ? "polygon" : "polygons"; }
const char* bytes_word(size_t n) { return n == 1 ? "byte" : "bytes"; }

// A file that could not be opened or read: the system's reason.
V10Result cannot_open(int error, char* message, size_t message_size)
{
    std::snprintf(message, message_size, "%s", std::strerror(error));
    return V10Result::cannot_open;
}

}  // namespace

const char* const LISTING_FAILED_TEXT = "\nSorry but couldn't list the V10 files of the current directory\n";
const char* const FILENAME_PROMPT_TEXT = "\nEnter filename (filename.V10) : ";
const char* const CANNOT_OPEN_TEXT = "\n\nCannot open input file.\n";
// Passed to snprintf as the format with a single string argument, so it must keep exactly one %s.
const char* const NOT_REGULAR_TEXT = "Not a regular file: it is %s.";

bool v10_check(const uint8_t* data, size_t size, char* message, size_t message_size)
{
    size_t at = 0;
    if (ends_before(size, at, VALUE_BYTES)) {
        std::snprintf(message, message_size, "\n\nBad V10 file: it ends before the vertex count (%zu %s).\n", size,
                      bytes_word(size));
        return false;
    }
    int32_t vertices = read_value(data, at);
    // The sign is tested before the count is multiplied by an unsigned record size, where a
    // negative count would become an enormous length.
    if (vertices < 0 || vertices > MAX_VERTICES) {
        std::snprintf(message, message_size,
                      "\n\nBad V10 file: it announces %d vertices, but 0 to %d are allowed.\n", vertices, MAX_VERTICES);
        return false;
    }
    at += VALUE_BYTES;
    if (ends_before(size, at, vertices * VERTEX_RECORD_BYTES)) {
        // The number of complete records is also the zero-based number of the broken one. With 3
        // vertices announced and 19 bytes, 17 / 6 gives 2, so vertex 2 is reported at byte 2 + 12
        // = 14; 20 bytes would have passed.
        size_t whole = (size - at) / VERTEX_RECORD_BYTES;
        std::snprintf(message, message_size,
                      "\n\nBad V10 file: it ends inside vertex %zu (byte %zu), but it announces %d %s.\n",
                      whole, at + whole * VERTEX_RECORD_BYTES, vertices, vertices_word(vertices));
        return false;
    }
    at += vertices * VERTEX_RECORD_BYTES;
    if (ends_before(size, at, VALUE_BYTES)) {
        std::snprintf(message, message_size, "\n\nBad V10 file: it ends before the polygon count (byte %zu).\n", at);
        return false;
    }
    int32_t polygons = read_value(data, at);
    if (polygons < 0 || polygons > MAX_POLYGONS) {
        std::snprintf(message, message_size,
                      "\n\nBad V10 file: it announces %d polygons, but 0 to %d are allowed.\n", polygons, MAX_POLYGONS);
        return false;
    }
    at += VALUE_BYTES;
    for (int32_t p = 0; p < polygons; p++) {
        // Kept for the messages, which name the byte where the polygon's record begins even after
        // the position has moved past its count.
        size_t start = at;
        if (ends_before(size, at, VALUE_BYTES)) {
            std::snprintf(message, message_size,
                          "\n\nBad V10 file: it ends at polygon %d (byte %zu), but it announces %d %s.\n",
                          p, start, polygons, polygons_word(polygons));
            return false;
        }
        int32_t n = read_value(data, at);
        // v10_load_bytes later uses this count as its only limit when writing p.index, so the
        // upper bound has to be enforced here.
        if (n < MIN_POLYGON_VERTS || n > MAX_POLY_VERTS) {
            std::snprintf(message, message_size,
                          "\n\nBad V10 file: polygon %d (byte %zu) has %d %s, but a polygon needs %d to %d.\n",
                          p, start, n, vertices_word(n), MIN_POLYGON_VERTS, MAX_POLY_VERTS);
            return false;
        }
        at += VALUE_BYTES;
        // The extra value is the colour after the indices: a triangle needs (3 + 1) * 2 = 8 bytes
        // beyond its count.
        if (ends_before(size, at, (n + 1) * VALUE_BYTES)) {
            std::snprintf(message, message_size,
                          "\n\nBad V10 file: it ends inside polygon %d (byte %zu), but it announces %d %s.\n",
                          p, start, polygons, polygons_word(polygons));
            return false;
        }
        for (int32_t k = 0; k < n; k++) {
            int32_t index = read_value(data, at + k * VALUE_BYTES);
            // The limit is this file's own vertex count, not the table's capacity, so a polygon
            // cannot refer to a vertex the file does not define. With no vertices, a polygon fails
            // at its first index. Repeated indices are accepted.
            if (index < 0 || index >= vertices) {
                std::snprintf(message, message_size,
                              "\n\nBad V10 file: polygon %d (byte %zu) names vertex %d, but the file has %d %s.\n",
                              p, start, index, vertices, vertices_word(vertices));
                return false;
            }
        }
        at += (n + 1) * VALUE_BYTES;
    }
    // Bytes left after the last polygon are not a fault, and message is left untouched on success.
    return true;
}

bool v10_load_bytes(const uint8_t* data, size_t size, char* message, size_t message_size)
{
    // The check comes before clear_scene, so refused bytes leave the current scene in place.
    if (!v10_check(data, size, message, message_size))
        return false;
    clear_scene();
    size_t at = 0;
    vertex_count = read_value(data, at);
    at += VALUE_BYTES;
    for (int32_t i = 0; i < vertex_count; i++) {
        Vertex& v = vertex_table[i];
        v.x = int_to_fixed(read_value(data, at));
        v.y = int_to_fixed(read_value(data, at + VALUE_BYTES));
        v.z = int_to_fixed(read_value(data, at + 2 * VALUE_BYTES));
        at += VERTEX_RECORD_BYTES;
    }
    polygon_count = read_value(data, at);
    at += VALUE_BYTES;
    for (int32_t i = 0; i < polygon_count; i++) {
        Polygon& p = polygon_table[i];
        p.count = read_value(data, at);
        at += VALUE_BYTES;
        for (int32_t k = 0; k < p.count; k++) {
            p.index[k] = read_value(data, at);
            at += VALUE_BYTES;
        }
        p.color = data[at] & COLOR_BYTE_MASK;  // low byte only; the high byte is ignored
        at += VALUE_BYTES;
    }
    return true;
}

V10Result v10_load_file(const char* path, char* message, size_t message_size)
{
    // A successful load writes no message, so the caller's buffer is emptied here; a buffer of
    // size zero is not touched.
    if (message_size > 0)
        message[0] = 0;
    // Only a regular file is read: a FIFO or a device would block the open
    // or the reads.
    RegularFile file = open_regular_file(path);
    if (file.fd < 0) {
        // A negative descriptor with no error code marks a file of the wrong kind; otherwise the
        // code is turned into the system's text.
        if (file.error == 0)
            std::snprintf(message, message_size, NOT_REGULAR_TEXT, file_kind(file.info.st_mode));
        else
            return cannot_open(file.error, message, message_size);
        return V10Result::cannot_open;
    }
    int fd = file.fd;
    // A loadable model lies within the first V10_MAX_BYTES; later bytes are never read.
    size_t size = 0;
    bool failed = false;
    int read_error = 0;
    // read may deliver less than asked, so it is repeated until the buffer is full or the file
    // ends. A call interrupted by a signal is simply tried again.
    while (size < sizeof file_bytes) {
        ssize_t n = read(fd, file_bytes + size, sizeof file_bytes - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed = n < 0;
            // Saved before close, which may change errno. At a normal end of file the value is
            // meaningless, but failed is then false and it goes unused.
            read_error = errno;
            break;
        }
        size += static_cast<size_t>(n);
    }
    close(fd);
    if (failed)
        return cannot_open(read_error, message, message_size);
    return v10_load_bytes(file_bytes, size, message, message_size) ? V10Result::loaded : V10Result::refused;
}
