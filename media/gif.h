// Animated GIF files of 256-colour frames, written frame by frame through
// giflib. Each frame shows its own palette's colours exactly (the DAC's
// colours, widened as in the PNG frames), so nothing is dithered or lost.
// After the first frame only the rectangle whose colours changed is stored,
// in whichever of its forms is smallest (the pixels inside it that did not
// change transparent or not, the global colour table or one of its own); a
// frame like the one before it only lengthens that one's delay. The global
// table holds only the colours used, in the smallest power of two.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

struct GifFileType;

// Palette entries of a frame.
constexpr int GIF_COLOURS = 256;

// A GIF being written. It is written under a temporary name in the same
// folder and appears under its own name only when finished whole.
struct GifWriter {
    GifWriter() = default;
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    ~GifWriter();  // abandons an unfinished file

    std::string path, partial_path;
    FILE* file = nullptr;
    GifFileType* gif = nullptr;
    int width = 0, height = 0;
    // The picture as the frames so far leave it: each pixel's palette
    // index, the palette's colours (0xRRGGBB) and the colour each shows.
    std::vector<uint8_t> canvas;
    uint32_t canvas_palette[GIF_COLOURS] = {};
    std::vector<uint32_t> shown;
    // The first frame's palette: frames of it add their colours to the
    // global table.
    uint32_t first_palette[GIF_COLOURS] = {};
    // The global table's colours in the order first used, and the index of
    // each; it grows as frames come.
    std::vector<uint32_t> global_colours;
    std::unordered_map<uint32_t, int> global_index;
    // Each frame stored so far: where it lies in the first writing, and
    // whether it has a table of its own for lack of a colour in the global
    // one (then the colours it shows).
    struct Stored {
        int64_t offset = 0, size = 0;
        bool own_only = false;
        std::vector<uint32_t> colours;
    };
    std::vector<Stored> stored;
    // The last frame encoded, held until the next one says how long it is
    // shown, and when it starts (hundredths of a second).
    std::vector<uint8_t> held;
    int64_t held_start_cs = 0;
    bool started = false;
    // Where giflib's output goes: the file, or a buffer to compare sizes,
    // which a trial gives up once it holds more than give_up bytes.
    std::vector<uint8_t>* capture = nullptr;
    size_t give_up = SIZE_MAX;
    bool gave_up = false;
    int write_error = 0;  // errno of the first failed write, 0 while none
    // The form of the frame before, tried first: it most often wins again.
    int last_form = 0;
    // Rows of a trial encoding, the trial's encoding, and a frame's runs of
    // one index (see run_of in gif.cpp).
    std::vector<uint8_t> rows, trial;
    std::vector<uint64_t> run_list;
    int64_t frames = 0;  // frames stored in the file
    int64_t bytes = 0;   // bytes written to the file
    // The file's length and frames as the last whole frame left them,
    // handed to the system (what a failed write cannot take back).
    int64_t whole_bytes = 0, whole_frames = 0;
};

// Starts a GIF of width x height pixels at path. False with a message when
// the folder cannot be written.
bool gif_open(GifWriter& writer, const std::string& path, int width, int height, std::string& error);

// Adds a frame of width x height palette indices with a 256-entry palette
// of 6-bit DAC colours, shown from start_cs (hundredths of a second after
// the first frame, at least GIF_MIN_DELAY_CS after the frame before).
// False with a message when writing failed.
bool gif_add_frame(GifWriter& writer, const uint8_t* pixels, const uint8_t dac[GIF_COLOURS][3], int64_t start_cs,
                   std::string& error);

// Ends the last frame at end_cs, completes the file and gives it its name.
// False with a message, and no file under the name, when that failed or
// no frame was added.
bool gif_finish(GifWriter& writer, int64_t end_cs, std::string& error);

// After a write failed (a full disk): ends the file after its last whole
// frame and gives it its name, a shorter GIF that any reader shows. False
// with a message, and no file under the name, when no frame was whole.
bool gif_keep_whole_frames(GifWriter& writer, std::string& error);

// Removes the unfinished file.
void gif_abandon(GifWriter& writer);
