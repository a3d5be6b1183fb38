// The camera the frame is seen from: its place and its three angles.
#pragma once

#include "scene/fixed.h"
#include "scene/trig.h"

struct Camera {
    Fixed x, y, z;  // model space; z, the eye height, changed by the climb
    Angle pitch;    // looks up (1..) and down (..1023) from the heading; the flight keys change it
    Angle yaw;      // heading, 0..1023, changed by the mouse
    Angle roll;     // always 0
};

// The one camera; set by init_camera, changed only by update_camera, read
// by the view transform.
extern Camera camera;
