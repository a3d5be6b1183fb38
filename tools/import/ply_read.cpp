// PLY, ASCII and binary: the header's elements and properties, then the
// data element by element; only vertex positions and colours and face
// index lists and colours are kept.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "tools/import/progress.h"
#include "tools/import/readers.h"
#include "tools/import/text_numbers.h"

namespace {

// The encoding decides how ValueReader steps through the data: by words for ascii, by the fixed
// width of each value for the two binary forms. The header itself is read as text lines in all
// three.
enum class Encoding { ascii, little_endian, big_endian };
// The none value does double duty: type_named returns it for a name it doesn't know, and a
// property's count_type holds it when the property is not a list.
enum class Type { int8, uint8, int16, uint16, int32, uint32, float32, float64, none };

// For example, "property list uchar int vertex_indices" gives type int32 and count_type uint8,
// while "property float x" gives type float32 and leaves count_type at none.
struct Property {
    std::string name;
    Type type = Type::none;        // of the value, or of a list's items
    Type count_type = Type::none;  // a list's length; none for a plain value
};

// A value read as a list's length or a vertex index: a whole number from 0
// to most (an ASCII file may give any number, NaN included).
bool whole_up_to(double value, double most) { return value >= 0 && value <= most && value == std::floor(value); }

// A number as the file gave it, for messages.
std::string number_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// The properties stay in header order, which is also the order of their values in each record, so
// a property's position here serves as its index into a record's values.
struct Element {
    std::string name;
    size_t count = 0;
    std::vector<Property> properties;
};

// What read_header learns, and all that the data reader needs to know: data_start is the byte just
// after the newline of the "end_header" line, where the first record begins.
struct Header {
    Encoding encoding = Encoding::ascii;
    std::vector<Element> elements;
    size_t data_start = 0;
    // Lines older exporters write that are neither elements nor properties
    // (a note without "comment"): skipped, said in one warning.
    size_t unknown_lines = 0;
    std::string first_unknown;  // "line N \"...\"" of the first of them
};

constexpr size_t PROGRESS_EVERY = 1 << 15;
constexpr double FULL_CHANNEL = 255;
constexpr int CHANNELS = 3;
constexpr const char* COLOR_NAMES[CHANNELS] = {"red", "green", "blue"};
constexpr const char* DIFFUSE_NAMES[CHANNELS] = {"diffuse_red", "diffuse_green", "diffuse_blue"};

// PLY files name the same type in two ways, such as "uchar" and "uint8"; both lead to one Type. An
// unknown name gives Type::none, which read_header turns into a refusal.
Type type_named(const std::string& name)
{
    static const std::pair<const char*, Type> NAMES[] = {
        {"char", Type::int8},     {"int8", Type::int8},       {"uchar", Type::uint8},   {"uint8", Type::uint8},
        {"short", Type::int16},   {"int16", Type::int16},     {"ushort", Type::uint16}, {"uint16", Type::uint16},
        {"int", Type::int32},     {"int32", Type::int32},     {"uint", Type::uint32},   {"uint32", Type::uint32},
        {"float", Type::float32}, {"float32", Type::float32}, {"double", Type::float64}, {"float64", Type::float64},
    };
    for (const auto& [n, t] : NAMES)
        if (name == n)
            return t;
    return Type::none;
}

// The width in a binary file. Header checks keep Type::none out of a property's value type, so the
// widths that read_element adds up and divides by are not 0.
size_t size_of(Type t)
{
    switch (t) {
    case Type::int8:
    case Type::uint8:
        return 1;
    case Type::int16:
    case Type::uint16:
        return 2;
    case Type::int32:
    case Type::uint32:
    case Type::float32:
        return 4;
    case Type::float64:
        return 8;
    case Type::none:
        break;
    }
    return 0;
}

bool is_float(Type t) { return t == Type::float32 || t == Type::float64; }

// The header's lines, up to and with "end_header".
bool read_header(const std::string& bytes, Header& header, std::string& error)
{
    // Each pass takes one line and moves `at` past its newline, so when "end_header" is met `at`
    // is already the start of the data.
    size_t at = 0, line_number = 0;
    bool format_seen = false;
    auto fail = [&](const std::string& what) {
        error = "header line " + std::to_string(line_number) + ": " + what;
        return false;
    };
    for (;;) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) {
            error = "the header has no \"end_header\" line";
            return false;
        }
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        line_number++;
        // Files with "\r\n" line ends leave the "\r" behind, since the split is at "\n" alone.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string text = line;
        std::vector<std::string> words;
        WordReader reader(text);
        for (std::string w; reader.next(w);)
            words.push_back(w);
        // This test comes before blank lines and comments are skipped, so "ply" has to stand on
        // the very first line.
        if (line_number == 1) {
            if (words.size() != 1 || words[0] != "ply")
                return fail("a PLY file starts with the line \"ply\"");
            continue;
        }
        if (words.empty() || words[0] == "comment" || words[0] == "obj_info")
            continue;
        if (words[0] == "format") {
            if (words.size() != 3 || words[2] != "1.0")
                return fail(quoted(line) + ": expected \"format ascii|binary_little_endian|binary_big_endian 1.0\"");
            if (words[1] == "ascii")
                header.encoding = Encoding::ascii;
            else if (words[1] == "binary_little_endian")
                header.encoding = Encoding::little_endian;
            else if (words[1] == "binary_big_endian")
                header.encoding = Encoding::big_endian;
            else
                return fail("unknown format " + quoted(words[1]));
            format_seen = true;
        } else if (words[0] == "element") {
            // The count is held against the file's size in bytes before the cast, which keeps the
            // cast to size_t in range. It is only a coarse limit: read_element later compares it
            // with the room the records really need.
            double count;
            if (words.size() != 3 || !parse_decimal(words[2], count) || count < 0 || count != std::floor(count) ||
                count > static_cast<double>(bytes.size()))
                return fail(quoted(line) + ": an element needs a name and a count that the file can hold");
            header.elements.push_back({words[1], static_cast<size_t>(count), {}});
        } else if (words[0] == "property") {
            // A property belongs to the element declared last, so there must be one for back() to
            // return.
            if (header.elements.empty())
                return fail("a property before any element");
            Property p;
            // A list has five words and a plain property three. A list's length can't be a
            // floating-point type, but its items may be; read_element refuses float items only for
            // the list of a face's vertices.
            if (words.size() == 5 && words[1] == "list") {
                p.count_type = type_named(words[2]);
                p.type = type_named(words[3]);
                p.name = words[4];
                if (p.count_type == Type::none || is_float(p.count_type) || p.type == Type::none)
                    return fail(quoted(line) + ": unknown list types");
            } else if (words.size() == 3) {
                p.type = type_named(words[1]);
                p.name = words[2];
                if (p.type == Type::none)
                    return fail("unknown property type " + quoted(words[1]));
            } else {
                return fail(quoted(line) + ": expected \"property TYPE NAME\" or \"property list COUNT ITEM NAME\"");
            }
            header.elements.back().properties.push_back(p);
        } else if (words[0] == "end_header") {
            // The format line may stand anywhere before "end_header". Without it the encoding
            // would silently stay at its default, ascii.
            if (!format_seen)
                return fail("the header ends without a \"format\" line");
            header.data_start = at;
            return true;
        } else {
            // Only the first such line is kept, as its number and quoted text; read_ply puts the
            // words "header line" or "line" before it.
            if (header.unknown_lines++ == 0)
                header.first_unknown = std::to_string(line_number) + " " + quoted(line);
        }
    }
}

// Values of the data one after another, in the file's encoding.
class ValueReader {
public:
    // Both ways of reading start at data_start, but only the one that fits the encoding moves on:
    // at_ for binary, words_ for ascii. The reader keeps a reference to bytes, which must outlive
    // it.
    ValueReader(const std::string& bytes, const Header& header)
        : bytes_(bytes), encoding_(header.encoding), at_(header.data_start), words_(bytes, header.data_start)
    {
    }

    // The next value of type t; false at the end or on a malformed value.
    bool next(Type t, double& v, std::string& error)
    {
        if (encoding_ == Encoding::ascii)
            return next_word(t, v, error);
        size_t n = size_of(t);
        // at_ never passes the end, so the subtraction can't wrap; testing at_ + n against the
        // size would give the same answer with one more sum to keep in range.
        if (bytes_.size() - at_ < n) {
            error = "the data ends early, at byte " + std::to_string(bytes_.size());
            return false;
        }
        // raw is filled with the lowest byte first whatever the file's order. The big-endian int16
        // bytes 01 02 are copied as 02 01, which decode joins to 0x0102, or 258.
        uint8_t raw[8];
        for (size_t i = 0; i < n; i++)
            raw[i] = static_cast<uint8_t>(bytes_[at_ + (encoding_ == Encoding::little_endian ? i : n - 1 - i)]);
        at_ += n;
        v = decode(t, raw);
        return true;
    }

    // The position in the whole file, header included, so it can be shown against the file's full
    // size as progress.
    size_t offset() const { return encoding_ == Encoding::ascii ? words_.offset() : at_; }
    // The least room one value takes in the data.
    size_t least_bytes(Type t) const { return encoding_ == Encoding::ascii ? 1 : size_of(t); }
    // The smaller of size and offset is taken off so that an offset beyond the end gives 0 rather
    // than wrapping to a huge number.
    size_t left() const { return bytes_.size() - std::min(bytes_.size(), offset()); }

private:
    // Expects raw with the lowest byte first, as next leaves it. Every type fits a double exactly,
    // 32-bit integers included, so one return type serves them all.
    static double decode(Type t, const uint8_t* raw)
    {
        uint64_t bits = 0;
        for (size_t i = 0; i < size_of(t); i++)
            bits |= static_cast<uint64_t>(raw[i]) << (8 * i);
        switch (t) {
        case Type::int8:
            // The narrowing cast restores the sign: the byte FF becomes -1 here, but 255 as a
            // uint8.
            return static_cast<int8_t>(bits);
        case Type::uint8:
            return static_cast<uint8_t>(bits);
        case Type::int16:
            return static_cast<int16_t>(bits);
        case Type::uint16:
            return static_cast<uint16_t>(bits);
        case Type::int32:
            return static_cast<int32_t>(bits);
        case Type::uint32:
            return static_cast<uint32_t>(bits);
        // The bits are copied, not converted, so a binary file can yield NaN or infinity here;
        // read_element checks for that where it matters, on coordinates.
        case Type::float32: {
            uint32_t b32 = static_cast<uint32_t>(bits);
            float f;
            std::memcpy(&f, &b32, sizeof f);
            return f;
        }
        case Type::float64: {
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        case Type::none:
            break;
        }
        return 0;
    }

    bool next_word(Type t, double& v, std::string& error)
    {
        std::string word;
        if (!words_.next(word)) {
            error = "the data ends early, at line " + std::to_string(words_.line());
            return false;
        }
        // A whole-number type refuses a fraction, but its range is not checked: 300 passes for a
        // uchar. Colours are clamped later by channel_value, and lengths and indices go through
        // whole_up_to.
        if (!parse_decimal(word, v) || (!is_float(t) && v != std::floor(v))) {
            error = "data line " + std::to_string(words_.line()) + ": " + quoted(word) + " is not " +
                    (is_float(t) ? "a finite number" : "a whole number");
            return false;
        }
        return true;
    }

    const std::string& bytes_;
    Encoding encoding_;
    size_t at_;
    WordReader words_;
};

// Gives the first match when a name is repeated, and -1 when there is none.
int property_named(const Element& e, const char* name)
{
    for (size_t i = 0; i < e.properties.size(); i++)
        if (e.properties[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// The positions of the colour channels among the properties, or -1.
std::array<int, CHANNELS> colour_properties(const Element& e)
{
    std::array<int, CHANNELS> at;
    // Each channel looks for its plain name first and the "diffuse_" one second, on its own, so a
    // mix of the two is accepted.
    for (int c = 0; c < CHANNELS; c++) {
        at[c] = property_named(e, COLOR_NAMES[c]);
        if (at[c] < 0)
            at[c] = property_named(e, DIFFUSE_NAMES[c]);
    }
    // The result is all or nothing: either three usable positions or three times -1, which is why
    // callers test only colour[0]. The search for -1 must come first, since the second test uses
    // the positions as indices.
    if (std::find(at.begin(), at.end(), -1) != at.end() ||
        std::any_of(at.begin(), at.end(), [&](int i) { return e.properties[i].count_type != Type::none; }))
        at.fill(-1);
    return at;
}

// A channel as 0..255: whole-number types are 0..255 already, floats 0..1.
double channel_value(double v, Type t) { return std::clamp(is_float(t) ? v * FULL_CHANNEL : v, 0.0, FULL_CHANNEL); }

// Colours already brought to 0..255, held aside until all elements are read; finish turns them
// into ramps, the only form in which they reach the mesh.
struct PlyData {
    std::vector<std::array<double, 3>> colours;  // per vertex, when the vertices have them
    std::vector<std::array<double, 3>> face_colours;
    bool face_has_colour = false;
};

// Reads the elements in header order into the mesh, then lets finish check and colour the faces.
// It keeps references to the bytes, the header and the mesh, so all three must outlive it, and
// read is meant to run once, as it uses up the data.
class PlyReader {
public:
    PlyReader(const std::string& bytes, const Header& header, SourceMesh& mesh, Progress* progress)
        : header_(header), values_(bytes, header), mesh_(mesh), progress_(progress), total_(bytes.size())
    {
    }

    bool read(std::string& error)
    {
        if (progress_)
            progress_->phase("reading", total_);
        for (const Element& e : header_.elements)
            if (!read_element(e, error))
                return false;
        return finish(error);
    }

private:
    bool read_element(const Element& e, std::string& error)
    {
        // An element without properties takes no room in the data, and would make the division by
        // `least` below a division by zero.
        if (e.properties.empty() || e.count == 0)
            return true;
        // The least size of one record, a list counted by its length alone as it may be empty.
        // With three floats and 100 bytes left, binary allows 100 / 12 = 8 records and ascii 100 /
        // 3 = 33.
        size_t least = 0;
        for (const Property& p : e.properties)
            least += values_.least_bytes(p.count_type == Type::none ? p.type : p.count_type);
        if (e.count > values_.left() / least) {
            error = "the header counts " + std::to_string(e.count) + " " + e.name + " records, more than the " +
                    std::to_string(values_.left()) + " bytes of data after it can hold";
            return false;
        }
        bool vertex = e.name == "vertex", face = e.name == "face";
        if (face && e.count > MAX_SOURCE_TRIANGLES) {
            error = "the header counts " + std::to_string(e.count) + " faces, more than the import takes (" +
                    std::to_string(MAX_SOURCE_TRIANGLES) + ")";
            return false;
        }
        // Properties are found by name, so x, y and z may come in any order and with others
        // between them.
        std::array<int, 3> xyz{property_named(e, "x"), property_named(e, "y"), property_named(e, "z")};
        std::array<int, CHANNELS> colour = colour_properties(e);
        int list = property_named(e, "vertex_indices");
        if (list < 0)
            list = property_named(e, "vertex_index");
        if (vertex && (std::find(xyz.begin(), xyz.end(), -1) != xyz.end() ||
                       std::any_of(xyz.begin(), xyz.end(), [&](int i) { return e.properties[i].count_type != Type::none; }))) {
            error = "the vertex element has no x, y and z";
            return false;
        }
        if (face && (list < 0 || e.properties[list].count_type == Type::none || is_float(e.properties[list].type))) {
            error = "the face element has no list of whole-number vertex_indices";
            return false;
        }
        // Reserving waits until the count has been held against the data, so a false count in the
        // header can't ask for memory out of proportion to the file.
        if (vertex)
            mesh_.points.reserve(e.count);
        if (vertex && colour[0] >= 0)
            data_.colours.reserve(e.count);
        data_.face_has_colour = data_.face_has_colour || (face && colour[0] >= 0);
        // One slot for each property, reused for every record. A list leaves its slot untouched,
        // which is why coordinates and colours are required to be plain values.
        std::vector<double> values(e.properties.size());
        for (size_t r = 0; r < e.count; r++) {
            // Every value of every element is read, even those nobody keeps: the file has no table
            // of positions, so the next value is found only by reading past this one.
            for (size_t i = 0; i < e.properties.size(); i++) {
                const Property& p = e.properties[i];
                if (p.count_type == Type::none) {
                    if (!values_.next(p.type, values[i], error))
                        return false;
                    continue;
                }
                double length;
                if (!values_.next(p.count_type, length, error))
                    return false;
                // The length is checked before any item is read. The first test also rules out
                // negative and fractional lengths, the second multiplies by the item size: 30
                // int32 items in binary need 120 bytes, so with 100 left they are refused.
                if (!whole_up_to(length, static_cast<double>(values_.left())) ||
                    length * values_.least_bytes(p.type) > static_cast<double>(values_.left())) {
                    error = e.name + " " + std::to_string(r) + " lists " + number_text(length) +
                            " values, which is not a count the data holds";
                    return false;
                }
                size_t n = static_cast<size_t>(length);
                // Only the vertex list of a face is kept; other lists, such as texture
                // coordinates, are read and dropped.
                bool keep = face && static_cast<int>(i) == list;
                for (size_t k = 0; k < n; k++) {
                    double index;
                    if (!values_.next(p.type, index, error))
                        return false;
                    if (keep) {
                        // This makes the cast to uint32_t exact. Whether the vertex exists can't
                        // be told yet, as the faces may come before the vertices; finish looks at
                        // that.
                        if (!whole_up_to(index, UINT32_MAX - 1)) {
                            error = "face " + std::to_string(r) + " names vertex " + number_text(index) +
                                    ", which does not exist";
                            return false;
                        }
                        mesh_.corners.push_back(static_cast<uint32_t>(index));
                    }
                }
            }
            if (vertex) {
                std::array<double, 3> p;
                for (int a = 0; a < 3; a++)
                    p[a] = values[xyz[a]];
                // Needed for binary files, whose float bits are taken as they are; an ascii word
                // that is not finite has already failed in next_word.
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
                    error = "vertex " + std::to_string(mesh_.points.size()) + " has a coordinate that is not a finite number";
                    return false;
                }
                mesh_.points.push_back(p);
                if (colour[0] >= 0)
                    data_.colours.push_back(channels(e, colour, values));
            }
            if (face) {
                if (colour[0] >= 0)
                    data_.face_colours.push_back(channels(e, colour, values));
                // Closes the face over the corners pushed since the last one, so it must follow
                // the list. The ramp is a placeholder that finish replaces if the file has usable
                // colours.
                mesh_.end_face(NO_RAMP);
            }
            if (progress_ && r % PROGRESS_EVERY == 0)
                progress_->step(values_.offset());
        }
        return true;
    }

    // The positions in `at` must be real ones, not -1; both callers test colour[0] first.
    static std::array<double, 3> channels(const Element& e, const std::array<int, CHANNELS>& at,
                                          const std::vector<double>& values)
    {
        std::array<double, 3> c;
        for (int k = 0; k < CHANNELS; k++)
            c[k] = channel_value(values[at[k]], e.properties[at[k]].type);
        return c;
    }

    // Indices checked against the vertices, and each face's ramp from its
    // own colour or its vertices' mean colour.
    bool finish(std::string& error)
    {
        // Runs after all elements, when the number of vertices is final, and before any colour is
        // looked up, since the mean below uses the corners as indices.
        for (size_t f = 0; f < mesh_.face_count(); f++)
            for (size_t c = mesh_.face_start[f]; c < mesh_.face_start[f + 1]; c++)
                if (mesh_.corners[c] >= mesh_.points.size()) {
                    error = "face " + std::to_string(f) + " names vertex " + std::to_string(mesh_.corners[c]) +
                            ", but the file has " + std::to_string(mesh_.points.size()) + " vertices (numbered from 0)";
                    return false;
                }
        // Colours count only where every vertex, or every face, has one.
        bool vertex_colours = !data_.colours.empty() && data_.colours.size() == mesh_.points.size();
        // A file may have several face elements, some without colours. Then there are fewer
        // colours than faces and index f would no longer match, so face colours are dropped as a
        // whole and vertex colours used if complete.
        data_.face_has_colour = data_.face_has_colour && data_.face_colours.size() == mesh_.face_count();
        if (!data_.face_has_colour && !vertex_colours)
            return true;
        // Remembers the ramp for each rounded colour, so nearest_ramp is called once for each
        // distinct colour rather than for each face.
        std::unordered_map<uint32_t, int> ramp_of;
        for (size_t f = 0; f < mesh_.face_count(); f++) {
            std::array<double, 3> c{0, 0, 0};
            if (data_.face_has_colour) {
                c = data_.face_colours[f];
            } else {
                // Each corner adds its share, so two corners with red 100 and 200 give 50 + 100 =
                // 150. A face without corners skips the loop, and with it the division by n, and
                // stays black.
                size_t first = mesh_.face_start[f], n = mesh_.face_start[f + 1] - first;
                for (size_t k = 0; k < n; k++)
                    for (int a = 0; a < CHANNELS; a++)
                        c[a] += data_.colours[mesh_.corners[first + k]][a] / static_cast<double>(n);
            }
            // Packs the channels as 0xRRGGBB: (255, 128, 0) becomes 0xFF8000. Each must lie in
            // 0..255 to stay within its 8 bits. Faces whose colours round alike share the ramp
            // found for the first of them.
            uint32_t key = 0;
            for (int a = 0; a < CHANNELS; a++)
                key = key << 8 | static_cast<uint32_t>(std::lround(c[a]));
            auto it = ramp_of.find(key);
            if (it == ramp_of.end())
                it = ramp_of.emplace(key, nearest_ramp(c[0], c[1], c[2])).first;
            mesh_.face_ramp[f] = it->second;
        }
        return true;
    }

    const Header& header_;
    ValueReader values_;
    SourceMesh& mesh_;
    Progress* progress_;
    size_t total_;
    PlyData data_;
};

}  // namespace

bool read_ply(const std::string& bytes, SourceMesh& mesh, std::string& error, Progress* progress)
{
    Header header;
    if (!read_header(bytes, header, error))
        return false;
    // Everything goes into a mesh of its own, moved to the caller's only at the end, so a refused
    // file leaves the caller's mesh as it was.
    SourceMesh read;
    read.z_up = true;
    read.numbered_from = 0;  // PLY files number their vertices from 0
    if (header.unknown_lines == 1)
        read.report.loader_warnings.push_back("header line " + header.first_unknown + " is not a PLY header line; skipped");
    else if (header.unknown_lines > 1)
        read.report.loader_warnings.push_back(std::to_string(header.unknown_lines) +
                                              " header lines are not PLY header lines and were skipped (the first: line " +
                                              header.first_unknown + ")");
    if (!PlyReader(bytes, header, read, progress).read(error))
        return false;
    mesh = std::move(read);
    return true;
}
