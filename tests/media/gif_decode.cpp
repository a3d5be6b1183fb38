/*
 * Reads a GIF through giflib and replays its stored rectangles onto one running canvas, copying
 * that canvas out after each image. Frames have to be taken in file order, because a pixel that an
 * image doesn't draw keeps what earlier images left there. colours_of packs its colours the same
 * way, so a test can compare its own pixels with a decoded frame by plain equality.
 */
#include "media/gif_decode.h"

#include <cstring>
#include <gif_lib.h>
#include <stdexcept>

namespace test {

DecodedGif decode_gif(const std::string& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        throw std::runtime_error("cannot open " + path + ": " + GifErrorString(error));
    if (DGifSlurp(gif) != GIF_OK) {
        // Copied out before the close, which frees gif and the error code in it.
        std::string why = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        throw std::runtime_error("cannot decode " + path + ": " + why);
    }
    DecodedGif out;
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    // giflib keeps extensions that follow the last image on the file itself, so both places are
    // searched.
    for (int i = 0; i < gif->ExtensionBlockCount; i++) {
        const ExtensionBlock& e = gif->ExtensionBlocks[i];
        if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 && std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0)
            out.loops = true;
    }
    std::string canvas(static_cast<size_t>(out.width) * out.height, static_cast<char>(gif->SBackGroundColor));
    std::vector<uint32_t> colours(canvas.size(), 0);
    for (int i = 0; i < gif->ImageCount; i++) {
        const SavedImage& image = gif->SavedImages[i];
        // Application extensions before the first image come with it in giflib.
        for (int k = 0; k < image.ExtensionBlockCount; k++) {
            const ExtensionBlock& e = image.ExtensionBlocks[k];
            if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
                std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0)
                out.loops = true;
        }
        DecodedFrame f;
        GraphicsControlBlock control{};
        // Set by hand because a frame without a graphics control block leaves control as it is,
        // and a zero here would make index 0 transparent.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        f.delay_cs = control.DelayTime;
        f.transparent = control.TransparentColor;
        const GifImageDesc& d = image.ImageDesc;
        f.rect = {d.Left, d.Top, d.Width, d.Height};
        f.local_table = d.ColorMap != nullptr;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (!map) {
            DGifCloseFile(gif, &error);
            throw std::runtime_error(path + ": a frame without a colour table");
        }
        // Entries beyond a shorter table stay black.
        for (int c = 0; c < map->ColorCount && c < 256; c++) {
            f.palette[c][0] = map->Colors[c].Red;
            f.palette[c][1] = map->Colors[c].Green;
            f.palette[c][2] = map->Colors[c].Blue;
        }
        for (int y = 0; y < d.Height; y++)
            for (int x = 0; x < d.Width; x++) {
                int v = image.RasterBits[y * d.Width + x];
                // With no transparent index, f.transparent is -1, which no v from 0 to 255 equals,
                // so every pixel inside the canvas is drawn.
                if (v != f.transparent && d.Top + y < out.height && d.Left + x < out.width) {
                    size_t at = static_cast<size_t>(d.Top + y) * out.width + d.Left + x;
                    canvas[at] = static_cast<char>(v);
                    // Resolved now, with this frame's table: a pixel kept by later frames holds
                    // its old colour even if their tables give its index another one.
                    colours[at] = uint32_t{f.palette[v][0]} << 16 | uint32_t{f.palette[v][1]} << 8 | f.palette[v][2];
                }
            }
        f.indices = canvas;
        f.colours = colours;
        out.frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &error);
    return out;
}

std::vector<uint32_t> colours_of(const std::string& indices, const uint8_t palette[256][3])
{
    std::vector<uint32_t> out(indices.size());
    for (size_t i = 0; i < indices.size(); i++) {
        // Where char is signed, index 200 would read as -56 without the cast.
        const uint8_t* c = palette[static_cast<uint8_t>(indices[i])];
        out[i] = uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    }
    return out;
}

int total_delay_cs(const DecodedGif& gif)
{
    int total = 0;
    for (const DecodedFrame& f : gif.frames)
        total += f.delay_cs;
    return total;
}

}  // namespace test
