// OBJ faces of more than 255 vertices, which tinyobjloader cannot count: a
// cap of a CAD cylinder is often one such face. Their vertex numbers are
// read here; tinyobjloader is handed the face cut to its first 255, so it
// still keeps the face's place, group and material.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most vertices tinyobjloader counts in one face.
constexpr size_t TINYOBJ_MAX_FACE_VERTICES = 255;

struct LongFace {
    size_t face = 0;                // among the faces of 3 vertices or more, in file order, from 0
    std::vector<uint32_t> corners;  // 0-based vertex indices, all of them
};

struct LongFaces {
    std::vector<LongFace> faces;
    // Byte ranges of the text cut away (the words past the 255th), in order.
    std::vector<std::pair<size_t, size_t>> cuts;
    size_t faces_seen = 0;  // faces of 3 vertices or more so far
};

// Notes the face record whose words (after "f") start at byte `start` of the
// text and end at `end`; vertices_before is the number of vertex records
// before it. The words are checked vertex numbers already.
void note_face(const std::string& text, size_t start, size_t end, size_t vertices_before, LongFaces& long_faces);

// The text with the cuts made; the text itself when there are none.
std::string text_for_tinyobj(const std::string& text, const LongFaces& long_faces);
