// The procedural city: a street grid with blocks of buildings, taller
// towards the centre, laid out in front of the start camera.
#pragma once

#include <cstdint>
#include <string>

#include "tools/model/model.h"

constexpr uint32_t DEFAULT_CITY_SEED = 1;
constexpr int DEFAULT_CITY_BLOCKS = 7;  // blocks along each side
constexpr int MAX_CITY_BLOCKS = 12;

struct CityOptions {
    uint32_t seed = DEFAULT_CITY_SEED;
    int blocks = 0;  // 0: the default, or fewer when the limits need it
    int max_polygons = 1000;
    int max_vertices = 1000;
};

// Builds the city for the seed, within the limits: the same options always
// give the same model. False with a message when even the bare street grid
// of the blocks asked for does not fit.
bool generate_city(const CityOptions& options, Model& city, std::string& error);
