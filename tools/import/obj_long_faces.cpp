// OBJ faces of more than 255 vertices, read past tinyobjloader's count.
#include "tools/import/obj_long_faces.h"

#include <cstdlib>

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void note_face(const std::string& text, size_t start, size_t end, size_t vertices_before, LongFaces& long_faces)
{
    std::vector<uint32_t> corners;
    size_t cut = end;
    for (size_t at = start; at < end;) {
        while (at < end && blank(text[at]))
            at++;
        if (at == end)
            break;
        size_t word_end = at;
        while (word_end < end && !blank(text[word_end]))
            word_end++;
        if (corners.size() == TINYOBJ_MAX_FACE_VERTICES)
            cut = at;
        // The vertex number ends at the first '/'; checked to lie within the
        // vertices before (negative) or in the file (positive).
        long long v = std::strtoll(text.c_str() + at, nullptr, 10);
        corners.push_back(static_cast<uint32_t>(v > 0 ? v - 1 : static_cast<long long>(vertices_before) + v));
        at = word_end;
    }
    if (corners.size() < 3)
        return;  // tinyobjloader drops such a face
    size_t face = long_faces.faces_seen++;
    if (corners.size() <= TINYOBJ_MAX_FACE_VERTICES)
        return;
    long_faces.faces.push_back({face, std::move(corners)});
    long_faces.cuts.push_back({cut, end});
}

std::string text_for_tinyobj(const std::string& text, const LongFaces& long_faces)
{
    if (long_faces.cuts.empty())
        return text;
    std::string cut;
    cut.reserve(text.size());
    size_t at = 0;
    for (const auto& [from, to] : long_faces.cuts) {
        cut.append(text, at, from - at);
        at = to;
    }
    cut.append(text, at, std::string::npos);
    return cut;
}
