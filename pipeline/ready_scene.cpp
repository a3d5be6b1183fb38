// The start-up work between loading a scene and drawing its first frame.
#include "display/video.h"
#include "pipeline/pipeline.h"
#include "scene/trig.h"

// Everything the frames read that no frame writes: the row table, the
// angle tables, and the face normals and the light of the scene loaded.
void ready_scene()
{
    build_row_table();
    build_trig_tables();
    compute_face_normals();
    init_light();
}
