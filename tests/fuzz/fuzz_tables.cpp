// Start-up for the targets that draw frames: the row and angle tables, built
// once before the first input as the program builds them at start.
#include "display/video.h"
#include "scene/trig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    build_row_table();
    build_trig_tables();
    return 0;
}
