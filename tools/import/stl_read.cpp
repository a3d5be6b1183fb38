// STL, binary and ASCII. Each triangle lists its own three corners; equal
// corners become one point here, in order of first appearance, once the
// whole file is read.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "tools/import/geometry/weld_points.h"
#include "tools/import/progress.h"
#include "tools/import/readers.h"
#include "tools/import/text_numbers.h"

namespace {

constexpr size_t HEADER_BYTES = 80;
constexpr size_t COUNT_BYTES = 4;
constexpr size_t TRIANGLE_BYTES = 50;  // normal, three corners, attribute word
constexpr size_t NORMAL_BYTES = 12;
constexpr size_t CORNER_BYTES = 12;
constexpr size_t FIRST_CORNER = NORMAL_BYTES;
// A text file has no control characters other than blanks and line ends
// in its first bytes; a binary header that starts "solid" mostly has.
constexpr size_t TEXT_PROBE_BYTES = 512;
constexpr size_t PROGRESS_EVERY = 1 << 16;

// Puts the number together low byte first, so the result does not depend on the host's byte order:
// bytes 02 01 00 00 give 258. The cast through uint8_t keeps a byte of 0x80 or more from being
// sign-extended over the higher bits. Nothing is checked here, so the caller makes sure that at +
// 4 is within the file.
uint32_t count_at(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
}

float float_at(const std::string& bytes, size_t at)
{
    uint32_t bits = count_at(bytes, at);
    float v;
    // Copying the bits reinterprets them as a float without breaking the aliasing rules, as a
    // pointer cast would.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string lower(std::string word)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    return word;
}

// Leading blanks and letter case are ignored, and only five letters are compared, so a longer word
// that begins with "solid" passes too.
bool starts_with_solid(const std::string& bytes)
{
    size_t at = bytes.find_first_not_of(" \t\r\n");
    if (at == std::string::npos || bytes.size() - at < 5)
        return false;
    return lower(bytes.substr(at, 5)) == "solid";
}

// Bytes of 128 and above pass, so a solid's name may hold accented letters.
bool looks_like_text(const std::string& bytes)
{
    size_t n = std::min(bytes.size(), TEXT_PROBE_BYTES);
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

// The count is widened before the multiplication, since a 32-bit product would wrap: 100,000,000
// triangles need 5,000,000,084 bytes.
size_t binary_size(uint32_t triangles) { return HEADER_BYTES + COUNT_BYTES + size_t{triangles} * TRIANGLE_BYTES; }

// A size that fits the count exactly settles it, even when the header begins with "solid": a count
// of 2 in a file of 184 bytes is binary. Otherwise the file is ASCII only if it both opens with
// "solid" and looks like text. A file too short for a header and without "solid" counts as binary,
// so that read_binary refuses it with its own message.
bool is_binary(const std::string& bytes)
{
    if (bytes.size() < HEADER_BYTES + COUNT_BYTES)
        return !starts_with_solid(bytes);
    if (binary_size(count_at(bytes, HEADER_BYTES)) == bytes.size())
        return true;
    return !(starts_with_solid(bytes) && looks_like_text(bytes));
}

bool read_binary(const std::string& bytes, SourceMesh& mesh, std::string& error, Progress* progress)
{
    if (bytes.size() < HEADER_BYTES + COUNT_BYTES) {
        error = "the file has " + std::to_string(bytes.size()) +
                " bytes, too few for a binary STL header (84) and not an ASCII STL (\"solid ...\")";
        return false;
    }
    uint32_t count = count_at(bytes, HEADER_BYTES);
    if (binary_size(count) > bytes.size()) {
        // The size check above keeps this subtraction from wrapping. A file of 200 bytes holds
        // (200 - 84) / 50 = 2 whole triangles.
        size_t whole = (bytes.size() - HEADER_BYTES - COUNT_BYTES) / TRIANGLE_BYTES;
        error = "the header counts " + std::to_string(count) + " triangles, but the file ends after " +
                std::to_string(whole) + " (a binary STL of " + std::to_string(count) + " triangles has " +
                std::to_string(binary_size(count)) + " bytes, this one " + std::to_string(bytes.size()) + ")";
        return false;
    }
    if (binary_size(count) < bytes.size())
        mesh.report.loader_warnings.push_back(std::to_string(bytes.size() - binary_size(count)) +
                                              " bytes after the last triangle ignored");
    if (progress)
        progress->phase("reading", count);
    // The corners as the file has them, floats: two are the same point when
    // their floats are equal, as when their doubles are.
    std::vector<std::array<float, 3>> corners(size_t{count} * 3);
    mesh.face_start.reserve(size_t{count} + 1);
    mesh.face_ramp.reserve(count);
    for (uint32_t t = 0; t < count; t++) {
        // Skips the stored normal: the first triangle's corners start at byte 96, the second's at
        // 146.
        size_t at = HEADER_BYTES + COUNT_BYTES + size_t{t} * TRIANGLE_BYTES + FIRST_CORNER;
        for (int k = 0; k < 3; k++, at += CORNER_BYTES) {
            std::array<float, 3>& p = corners[size_t{t} * 3 + k];
            p = {float_at(bytes, at), float_at(bytes, at + 4), float_at(bytes, at + 8)};
            // Must come before welding, which relies on comparing floats: a NaN is not equal even
            // to itself.
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
                error = "triangle " + std::to_string(t + 1) + " has a corner that is not a finite number";
                return false;
            }
        }
        // The end of this triangle's corners, where the next face starts: 3 after the first, 6
        // after the second.
        mesh.face_start.push_back(static_cast<uint32_t>((size_t{t} + 1) * 3));
        mesh.face_ramp.push_back(NO_RAMP);
        if (progress && t % PROGRESS_EVERY == 0)
            progress->step(t);
    }
    // From here mesh.corners holds a point index for each corner, and the points are sized to the
    // distinct ones.
    size_t distinct = weld_points(corners, mesh.corners);
    mesh.points.resize(distinct);
    // Corners that share a point write it repeatedly with equal values. Adding 0.0 matters because
    // -0 and 0 compare equal, so the last corner written would otherwise decide the sign.
    for (size_t c = 0; c < corners.size(); c++)
        for (int a = 0; a < 3; a++)
            mesh.points[mesh.corners[c]][a] = static_cast<double>(corners[c][a]) + 0.0;  // -0 made 0
    return true;
}

// ASCII STL, keyword by keyword; a refusal names the line.
class AsciiStl {
public:
    AsciiStl(const std::string& bytes, SourceMesh& mesh, Progress* progress)
        : bytes_(bytes), words_(bytes), mesh_(mesh), progress_(progress)
    {
    }

    // Each turn of the loop stands between facets. Several solids in one file end up in the same
    // mesh, and success comes only when nothing follows an "endsolid" line.
    bool read(std::string& error)
    {
        if (progress_)
            progress_->phase("reading", bytes_.size());
        std::string word;
        if (!words_.next(word) || lower(word) != "solid")
            return fail("the file starts with neither \"solid\" (ASCII STL) nor a binary STL's 84-byte header", error);
        // The name is free text and could hold a word such as "facet", so it must not reach the
        // keyword loop.
        words_.skip_line();  // the solid's name
        for (;;) {
            if (!words_.next(word))
                return fail("the file ends without \"endsolid\"", error);
            std::string w = lower(word);
            if (w == "endsolid") {
                words_.skip_line();
                if (!words_.next(word)) {
                    // Welding waits for the last solid, so corners are also shared between solids.
                    weld_listed_points(mesh_.points, mesh_.corners);
                    return true;
                }
                if (lower(word) != "solid")
                    return fail("after \"endsolid\" comes " + quoted(word) + ", not another \"solid\"", error);
                words_.skip_line();
                continue;
            }
            if (w != "facet")
                return fail("expected \"facet\" or \"endsolid\", found " + quoted(word), error);
            if (!facet(error))
                return false;
            // Counted in bytes read, to match the total given to phase, as the number of facets is
            // not known beforehand.
            if (progress_)
                progress_->step(words_.offset());
        }
    }

private:
    bool fail(const std::string& what, std::string& error)
    {
        error = "line " + std::to_string(words_.line()) + ": " + what;
        return false;
    }

    // The keyword must be given in lower case, since only the file's word is lowered.
    bool expect(const char* keyword, std::string& error)
    {
        std::string word;
        if (!words_.next(word))
            return fail(std::string("the file ends where \"") + keyword + "\" should come", error);
        if (lower(word) != keyword)
            return fail(std::string("expected \"") + keyword + "\", found " + quoted(word), error);
        return true;
    }

    bool number(double& v, std::string& error)
    {
        std::string word;
        if (!words_.next(word))
            return fail("the file ends in the middle of a facet", error);
        if (!parse_decimal(word, v))
            return fail(quoted(word) + " is not a finite number", error);
        return true;
    }

    // Reads one facet after its opening word. The normal has to parse but is dropped, and a loop
    // of more than three vertices is kept as one face with that many corners.
    bool facet(std::string& error)
    {
        double ignored;
        if (!expect("normal", error))
            return false;
        for (int a = 0; a < 3; a++)
            if (!number(ignored, error))
                return false;
        if (!expect("outer", error) || !expect("loop", error))
            return false;
        std::string word;
        int corners = 0;
        for (;;) {
            if (!words_.next(word))
                return fail("the file ends in the middle of a facet", error);
            std::string w = lower(word);
            if (w == "endloop")
                break;
            if (w != "vertex")
                return fail("expected \"vertex\" or \"endloop\", found " + quoted(word), error);
            std::array<double, 3> p;
            for (double& c : p)
                if (!number(c, error))
                    return false;
            // Taken before the push, so the index is that of the point about to be added. Every
            // vertex gets its own point until read welds them.
            mesh_.corners.push_back(static_cast<uint32_t>(mesh_.points.size()));
            mesh_.points.push_back(p);
            corners++;
        }
        if (corners < 3)
            return fail("a facet has " + std::to_string(corners) + " vertices; it needs three", error);
        if (!expect("endfacet", error))
            return false;
        // Closes the face over the corners just pushed, so it has to follow the whole loop.
        mesh_.end_face(NO_RAMP);
        return true;
    }

    const std::string& bytes_;
    WordReader words_;
    SourceMesh& mesh_;
    Progress* progress_;
};

}  // namespace

bool read_stl(const std::string& bytes, SourceMesh& mesh, std::string& error, Progress* progress)
{
    // Reading goes into a local mesh, so a refusal halfway leaves the caller's mesh as it was, and
    // success replaces it entirely.
    SourceMesh read;
    read.z_up = true;
    // Holds because both readers weld before they return true; a new path to success must do the
    // same.
    read.points_welded = true;
    bool ok = is_binary(bytes) ? read_binary(bytes, read, error, progress) : AsciiStl(bytes, read, progress).read(error);
    if (!ok)
        return false;
    mesh = std::move(read);
    return true;
}
