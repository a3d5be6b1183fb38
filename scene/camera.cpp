// The camera's storage; app/camera.cpp starts and flies it.
#include "scene/camera.h"

Camera camera;
