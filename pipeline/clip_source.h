// Which vertex each outline entry was copied from, so that the projection
// works out a shared vertex's screen point once for all its polygons.
#pragma once

#include <cstdint>

#include "scene/tables.h"

// clip_source[i][k] is 1 + the vertex that entry k of polygon i's outline
// copies, or 0 for a crossing point. A hint only: the projection checks it
// against the entry before using it. Written by clip_polygons.
extern uint16_t clip_source[MAX_POLYGONS][MAX_CLIP_VERTS];
