// The pixels of a whole frame, painted nearest first.
#pragma once

// Leaves back_buffer as clearing it and filling the polygons of
// visible_list in list order (far to near) would, and the edge tables as
// that last fill_polygon leaves them; each pixel is written once.
void paint_frame();
