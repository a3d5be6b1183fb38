// The hosts' settings, read from the environment at start-up: the window
// takes them all, the terminal its pace and mouse.
#pragma once

#include <string>

#include "platform/pc.h"

enum class ScaleMode { sharp, nearest, linear };

struct HostSettings {
    double hz = VGA_REFRESH_HZ;       // SKYROAM_HZ: presentations per second, 0 unpaced (default: the VGA's refresh)
    ScaleMode scale = ScaleMode::sharp;  // SKYROAM_SCALE
    bool crt_aspect = true;           // SKYROAM_ASPECT: 4:3 picture (1) or square pixels (0)
    double mouse = 1.0;               // SKYROAM_MOUSE: counts per unit of relative motion
    std::string record;               // SKYROAM_RECORD: where delivered input is written
    std::string frames;               // SKYROAM_FRAMES: the folder every frame shown is written into
};

// Reads SKYROAM_HZ, SKYROAM_SCALE, SKYROAM_ASPECT, SKYROAM_MOUSE,
// SKYROAM_RECORD and SKYROAM_FRAMES. Unset or empty
// means the default; a bad value gives false with error naming the
// variable and what it takes.
bool read_host_settings(HostSettings& settings, std::string& error);
