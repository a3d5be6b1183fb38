// Open surfaces seen from behind: a V10 polygon has one side, so a single
// sheet, a ring or a scanned shell seen from its back is black. Faces the
// first view sees from behind, on a mesh with edges of one face, get a
// copy with the outline reversed, as far as the polygon limit allows.
#pragma once

#include <cstddef>

#include "tools/import/convert.h"

// True when every edge of the mesh's faces, between points at the same
// place, has two faces or more: a closed surface, seen from outside only.
bool is_closed(const SourceMesh& mesh);

// The polygons the start camera sees from behind.
size_t polygons_seen_from_behind(const Model& model);

// Adds back faces for the polygons the start camera sees from behind,
// the largest first, while the model stays within max_polygons; returns
// how many were added.
size_t add_back_faces(Model& model, size_t max_polygons);
