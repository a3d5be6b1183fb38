// The camera's storage; app/mouse_camera.cpp starts and flies it.
#include "scene/camera_state.h"

Camera camera;
