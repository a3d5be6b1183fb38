// OBJ files for the import: the numbers checked line by line, the text read
// with tinyobjloader, materials only from the model's own folder.
#include "tools/import/obj_read.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string_view>

#include <tiny_obj_loader.h>

#include "tools/import/named_files.h"
#include "tools/import/obj_long_faces.h"
#include "tools/import/progress.h"
#include "tools/import/text_numbers.h"
#include "tools/import/vertex_colours.h"
#include "tools/model/counted.h"
#include "tools/model/model.h"
#include "tools/model/safe_reads.h"

namespace {

constexpr const char* COLOR_MATERIAL_PREFIX = "color_";
constexpr const char* DEGENERATE_WARNING = "Degenerated face found";
constexpr const char* NO_MATERIAL_FILE_WARNING = "Failed to load material file(s)";
constexpr const char* MISSING_MATERIAL_WARNING = "not found in .mtl";
constexpr int COORDINATES = 3;
constexpr size_t MAX_INDEX_DIGITS = 18;  // fits a long long
constexpr int FULL_CHANNEL = 255;
constexpr size_t PROGRESS_LINES = 1 << 16;  // lines between progress redraws
// Far more materials than a model has colours (the palette has 256 ramps);
// a library past this would take gigabytes to read.
constexpr size_t MAX_OBJ_MATERIALS = 4096;

// The whitespace-separated words of a line after its keyword, into words
// (the caller's, reused line after line).
void words_of(std::string_view rest, std::vector<std::string_view>& words)
{
    words.clear();
    size_t at = 0;
    while (at < rest.size()) {
        at = rest.find_first_not_of(" \t", at);
        if (at == std::string_view::npos)
            break;
        size_t end = rest.find_first_of(" \t", at);
        if (end == std::string_view::npos)
            end = rest.size();
        words.push_back(rest.substr(at, end - at));
        at = end;
    }
}

// One line of the text as tinyobjloader splits them: at "\n", "\r\n" or
// "\r", and read up to a zero byte. It points into the whole text.
struct Line {
    size_t number;
    std::string_view text;  // as written, for messages
    std::string_view body;  // after leading blanks
    size_t body_start = 0;  // where the body starts in the whole text

    // What a message about the line starts with.
    std::string where() const { return "line " + std::to_string(number) + ": " + quoted(std::string(text)) + ": "; }
};

template <typename Visit>
bool each_line(const std::string& obj, Progress* progress, Visit visit)
{
    size_t at = 0, number = 0;
    while (at < obj.size()) {
        if (progress && number % PROGRESS_LINES == 0)
            progress->step(at);
        size_t end = obj.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = obj.size();
        Line line{++number, std::string_view(obj).substr(at, end - at), {}};
        size_t line_start = at;
        at = end + (end + 1 < obj.size() && obj[end] == '\r' && obj[end + 1] == '\n' ? 2 : 1);
        line.text = line.text.substr(0, line.text.find('\0'));
        size_t start = line.text.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            continue;
        line.body = line.text.substr(start);
        line.body_start = line_start + start;
        if (!visit(line))
            return false;
    }
    return true;
}

bool is_record(std::string_view body, char keyword)
{
    return body.size() >= 2 && body[0] == keyword && (body[1] == ' ' || body[1] == '\t');
}

// The colour a vertex record may carry after its coordinates ("v x y z r g
// b", as scanners and MeshLab write them); false for a record without one.
bool vertex_colour(const std::vector<std::string_view>& words, std::array<double, 3>& colour)
{
    if (words.size() != COORDINATES + 3)
        return false;
    for (int c = 0; c < 3; c++)
        if (!parse_decimal(std::string(words[COORDINATES + c]), colour[c]) || colour[c] < 0)
            return false;
    return true;
}

// Vertex colours, kept only while every vertex so far has one.
struct ObjColours {
    VertexColours colours;
    bool all = true;
};

bool read_vertex(const Line& line, std::vector<std::string_view>& words, std::vector<std::array<double, 3>>& points,
                 ObjColours& colours, std::string& error)
{
    words_of(line.body.substr(2), words);
    if (words.size() < COORDINATES) {
        error = line.where() + "a vertex needs three coordinates";
        return false;
    }
    std::array<double, 3> p;
    for (int a = 0; a < COORDINATES; a++) {
        std::string w(words[a]);
        double v;
        if (!parse_decimal(w, v)) {
            error = line.where() + "the coordinate " + quoted(w) +
                    (is_decimal_number(w) ? " is too large" : " is not a finite number");
            return false;
        }
        if (std::abs(v) > MAX_SOURCE_COORDINATE) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", MAX_SOURCE_COORDINATE);
            error = line.where() + "the coordinate " + quoted(w) + " is too large (at most " + limit + ")";
            return false;
        }
        p[a] = v;
    }
    points.push_back(p);
    std::array<double, 3> colour;
    colours.all = colours.all && vertex_colour(words, colour);
    if (colours.all)
        colours.colours.push_back(colour);
    return true;
}

// Colours given 0..1 (most files) or 0..255 (some), as 8-bit channels.
void colours_to_8_bits(VertexColours& colours)
{
    double most = 0;
    for (const auto& c : colours)
        most = std::max({most, c[0], c[1], c[2]});
    double scale = most > 1 ? 1 : FULL_CHANNEL;
    for (auto& c : colours)
        for (double& v : c)
            v = std::min(v * scale, static_cast<double>(FULL_CHANNEL));
}

// Checks a face's vertex numbers, its words left in words.
bool check_face(const Line& line, std::vector<std::string_view>& words, size_t vertices_before,
                size_t vertices_in_file, std::string& error)
{
    words_of(line.body.substr(2), words);
    for (std::string_view word : words) {
        std::string_view number = word.substr(0, word.find('/'));
        size_t digits = number.find_first_not_of("+-") == 1 ? 1 : 0;
        bool whole = number.size() > digits &&
                     std::all_of(number.begin() + static_cast<long>(digits), number.end(),
                                 [](char c) { return c >= '0' && c <= '9'; });
        if (!whole) {
            error = line.where() + quoted(std::string(number)) + " is not a vertex number";
            return false;
        }
        bool huge = number.size() - digits > MAX_INDEX_DIGITS;
        long long v = huge ? 0 : std::strtoll(std::string(number).c_str(), nullptr, 10);
        if (!huge && v == 0) {
            error = line.where() + "the face names vertex 0, but vertices count from 1";
            return false;
        }
        if (huge || (v > 0 && static_cast<size_t>(v) > vertices_in_file)) {
            error = line.where() + "the face names vertex " + std::string(number) + ", but the file has " +
                    counted(vertices_in_file, "vertex", "vertices");
            return false;
        }
        if (v < 0 && static_cast<size_t>(-v) > vertices_before) {
            error = line.where() + "the face names vertex " + std::string(number) + ", but only " +
                    counted(vertices_before, "vertex comes", "vertices come") + " before it";
            return false;
        }
    }
    return true;
}

// Every vertex's three numbers and every face's vertex numbers, checked in
// a pass of its own so that a refusal can name the line: tinyobjloader
// reads "nan" or "a" as 0 and lets a large index wrap.
bool check_numbers(const std::string& obj, std::vector<std::array<double, 3>>& points, ObjColours& colours,
                   LongFaces& long_faces, Progress* progress, std::string& error)
{
    if (progress)
        progress->phase("checking vertices", obj.size());
    std::vector<std::string_view> words;
    if (!each_line(obj, progress, [&](const Line& line) {
            return !is_record(line.body, 'v') || read_vertex(line, words, points, colours, error);
        }))
        return false;
    size_t before = 0, triangles = 0;
    if (progress)
        progress->phase("checking faces", obj.size());
    return each_line(obj, progress, [&](const Line& line) {
        if (is_record(line.body, 'v'))
            before++;
        if (!is_record(line.body, 'f'))
            return true;
        if (!check_face(line, words, before, points.size(), error))
            return false;
        // Counted before the OBJ reader, which takes some 150 bytes a face.
        triangles += std::max<size_t>(words.size(), 2) - 2;
        if (triangles > MAX_SOURCE_TRIANGLES) {
            error = "line " + std::to_string(line.number) + ": the faces come to more than " +
                    std::to_string(MAX_SOURCE_TRIANGLES) + " triangles, more than the import takes";
            return false;
        }
        note_face(obj, line.body_start + 2, line.body_start + line.body.size(), before, long_faces);
        return true;
    });
}

// Material libraries from the model's own folder only; what is skipped is
// said in the report, once a name. A library named again, under any
// spelling, adds nothing: its materials are in already.
class FolderMaterialReader : public tinyobj::MaterialReader {
public:
    FolderMaterialReader(const std::string& folder, std::vector<std::string>& warnings)
        : files_(folder), warnings_(warnings)
    {
    }

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* warn, std::string* err) override
    {
        if (skipped_.contains(name))
            return false;
        std::string why;
        bool fresh = false;
        const std::string* text = files_.read(name, MAX_MATERIAL_BYTES, fresh, why);
        if (text && !fresh)
            return true;
        size_t count = text ? material_count(*text) : 0;
        if (text && count > MAX_OBJ_MATERIALS - materials_) {
            why = "the model's libraries hold more than " + std::to_string(MAX_OBJ_MATERIALS) + " materials";
            text = nullptr;
        }
        if (!text) {
            skipped_.insert(name);
            warnings_.push_back("material library " + quoted(name) + " skipped: " + why);
            return false;
        }
        materials_ += count;
        std::istringstream stream(*text);
        tinyobj::LoadMtl(names, materials, &stream, warn, err);
        return true;
    }

private:
    // The materials a library defines, at most: its "newmtl" lines.
    static size_t material_count(const std::string& text)
    {
        size_t n = 0;
        for (size_t at = text.find("newmtl"); at != std::string::npos; at = text.find("newmtl", at + 1))
            n++;
        return n;
    }

    NamedFiles files_;
    std::set<std::string> skipped_;
    size_t materials_ = 0;
    std::vector<std::string>& warnings_;
};

// A material named color_N, as v10 to-obj writes them, keeps ramp N exactly.
int ramp_of_material(const tinyobj::material_t& m)
{
    const std::string& name = m.name;
    size_t prefix = std::char_traits<char>::length(COLOR_MATERIAL_PREFIX);
    if (name.compare(0, prefix, COLOR_MATERIAL_PREFIX) == 0 && name.size() > prefix && name.size() <= prefix + 3 &&
        std::all_of(name.begin() + static_cast<long>(prefix), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int n = std::atoi(name.c_str() + prefix);
        if (n <= FULL_CHANNEL)
            return n;
    }
    auto channel = [&](double c) { return std::clamp(c, 0.0, 1.0) * FULL_CHANNEL; };
    return nearest_ramp(channel(m.diffuse[0]), channel(m.diffuse[1]), channel(m.diffuse[2]));
}

// The reader's warnings, one line each, without the ones counted elsewhere.
void collect_warnings(const std::string& text, ImportReport& report)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line == ".")
            continue;
        if (line.find(DEGENERATE_WARNING) != std::string::npos) {
            report.degenerate_faces++;
            continue;
        }
        // Indices past the end are refused before; a missing library is
        // said by the folder reader.
        if (line.find("out of bounds") != std::string::npos || line.find(NO_MATERIAL_FILE_WARNING) != std::string::npos)
            continue;
        if (std::find(report.loader_warnings.begin(), report.loader_warnings.end(), line) ==
            report.loader_warnings.end())
            report.loader_warnings.push_back(line);
    }
}

struct ObjText {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
};

bool load_with_tinyobj(const std::string& obj, const ImportOptions& options, ObjText& loaded, ImportReport& report,
                       std::string& error)
{
    // (obj is the text with long faces cut to what tinyobjloader counts.)
    std::string warn, err;
    std::istringstream stream(obj);
    std::vector<std::string> skipped;
    FolderMaterialReader folder_reader(options.material_dir, skipped);
    std::istringstream mtl_stream(options.mtl_text);
    tinyobj::MaterialStreamReader text_reader(mtl_stream);
    tinyobj::MaterialReader* reader = !options.material_dir.empty() ? static_cast<tinyobj::MaterialReader*>(&folder_reader)
                                      : !options.mtl_text.empty()   ? &text_reader
                                                                    : nullptr;
    if (!tinyobj::LoadObj(&loaded.attrib, &loaded.shapes, &loaded.materials, &warn, &err, &stream, reader, false,
                          false)) {
        error = err.empty() ? "the OBJ text cannot be read" : err;
        while (!error.empty() && (error.back() == '\n' || error.back() == '.'))
            error.pop_back();
        return false;
    }
    collect_warnings(warn, report);
    collect_warnings(err, report);
    // With a library skipped, its materials are missing for that reason alone.
    if (!skipped.empty())
        std::erase_if(report.loader_warnings,
                      [](const std::string& w) { return w.find(MISSING_MATERIAL_WARNING) != std::string::npos; });
    for (const std::string& s : skipped)
        report.loader_warnings.push_back(s);
    return true;
}

// A face tinyobjloader was handed cut to its first 255 vertices: all of them.
bool long_face_corners(const LongFaces& long_faces, size_t& next, size_t face, const tinyobj::index_t* indices,
                       size_t n, SourceMesh& mesh)
{
    if (next >= long_faces.faces.size() || long_faces.faces[next].face != face)
        return false;
    const std::vector<uint32_t>& corners = long_faces.faces[next++].corners;
    if (n != TINYOBJ_MAX_FACE_VERTICES)
        return false;
    for (size_t k = 0; k < n; k++)
        if (indices[k].vertex_index != static_cast<int>(corners[k]))
            return false;
    mesh.corners.insert(mesh.corners.end(), corners.begin(), corners.end());
    return true;
}

bool collect_faces(const ObjText& loaded, const LongFaces& long_faces, SourceMesh& mesh, std::string& error)
{
    size_t file_vertices = mesh.points.size();
    size_t face = 0, next_long = 0;
    for (const tinyobj::shape_t& shape : loaded.shapes) {
        const tinyobj::mesh_t& m = shape.mesh;
        mesh.report.lines_skipped += static_cast<int>(shape.lines.num_line_vertices.size());
        mesh.report.points_skipped += static_cast<int>(shape.points.indices.size());
        size_t at = 0;
        for (size_t f = 0; f < m.num_face_vertices.size(); f++) {
            size_t n = m.num_face_vertices[f];
            if (at + n > m.indices.size()) {
                error = "a face has more vertices than the OBJ reader can count (255)";
                return false;
            }
            bool long_face = next_long < long_faces.faces.size() && long_faces.faces[next_long].face == face;
            face++;
            if (long_face && !long_face_corners(long_faces, next_long, face - 1, &m.indices[at], n, mesh)) {
                error = "the OBJ reader read face " + std::to_string(face) + " differently from the check";
                return false;
            }
            for (size_t k = 0; k < n && !long_face; k++) {
                int v = m.indices[at + k].vertex_index;
                if (v < 0 || static_cast<size_t>(v) >= file_vertices) {
                    error = "face " + std::to_string(mesh.face_count() + 1) + " names vertex " +
                            std::to_string(v + 1) + ", but the file has " + std::to_string(file_vertices) + " vertices";
                    return false;
                }
                mesh.corners.push_back(static_cast<uint32_t>(v));
            }
            at += n;
            int material = f < m.material_ids.size() ? m.material_ids[f] : -1;
            mesh.end_face(material >= 0 && static_cast<size_t>(material) < loaded.materials.size()
                              ? ramp_of_material(loaded.materials[material])
                              : NO_RAMP);
        }
        if (at != m.indices.size()) {
            error = "a face has more vertices than the OBJ reader can count (255)";
            return false;
        }
    }
    if (next_long != long_faces.faces.size()) {
        error = "the OBJ reader lost a face of more than 255 vertices";
        return false;
    }
    return true;
}

}  // namespace

bool read_obj(const std::string& obj, const ImportOptions& options, SourceMesh& mesh, std::string& error)
{
    SourceMesh read;
    read.z_up = false;  // OBJ files are y up, as most tools write them
    LongFaces long_faces;
    ObjColours colours;
    if (!check_numbers(obj, read.points, colours, long_faces, options.progress, error))
        return false;
    if (options.progress)
        options.progress->phase("reading");
    ObjText loaded;
    if (!load_with_tinyobj(text_for_tinyobj(obj, long_faces), options, loaded, read.report, error))
        return false;
    if (loaded.attrib.vertices.size() != read.points.size() * COORDINATES) {
        error = "the OBJ reader found " + std::to_string(loaded.attrib.vertices.size() / COORDINATES) +
                " vertices where the check found " + std::to_string(read.points.size());
        return false;
    }
    if (!collect_faces(loaded, long_faces, read, error))
        return false;
    // Vertex colours, on every vertex, colour the faces over their materials.
    if (colours.all && !read.points.empty()) {
        colours_to_8_bits(colours.colours);
        ramps_from_vertex_colours(read, colours.colours);
    }
    mesh = std::move(read);
    return true;
}

bool import_obj_text(const std::string& obj, const ImportOptions& options, ImportedModel& out, std::string& error)
{
    SourceMesh mesh;
    return read_obj(obj, options, mesh, error) && convert_mesh(std::move(mesh), options, out, error);
}
