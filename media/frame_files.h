// Frame files: every presented frame as DIR/frame-NNNNNN.png.
#pragma once

#include <cstdint>
#include <string>

// Starts numbering frames into folder ("" for no frame files) after
// checking that it can be written into. Returns false with a message when
// it cannot.
bool start_frame_files(const std::string& folder, std::string& error);

// Writes display memory with the DAC as the next frame file, when a folder
// was given. Returns false with a message on failure.
bool write_frame_file(std::string& error);

// Writes width x height indices with the DAC as the PNG file path, under
// another name first, so that a frame file is always whole for whoever
// watches the folder; nothing is left behind on failure.
bool write_whole_frame(const std::string& path, const uint8_t* pixels, int width, int height, std::string& error);
