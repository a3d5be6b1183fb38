// PNG through libpng: indexed colour, 8 bits per pixel.
#include "media/png.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>

namespace {

// Turns palette-indexed pixels into PNG bytes or files and reads such files back through libpng.
// Writing encodes the whole image in memory first and touches the disk only afterwards. Indexed
// encoding and reading use libpng's classic interface, where an error jumps back to the function's
// setjmp, which frees the structs and returns false with a message. The RGB writer uses libpng's
// simplified interface, which reports failure by its return value.
constexpr int PALETTE_ENTRIES = 256;
constexpr int BIT_DEPTH = 8;

// Closes the file on each way out of the reader, so its early returns need no fclose of their own.
struct FileCloser {
    FILE* file;
    ~FileCloser()
    {
        if (file)
            std::fclose(file);
    }
};

}  // namespace

namespace {

// The io pointer is the string that encode_indexed_png hands to png_set_write_fn; it must outlive
// the encoding.
void append_to_string(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

}  // namespace

bool encode_indexed_png(const uint8_t* pixels, int width, int height, const uint8_t dac[256][3], std::string& bytes,
                        std::string& error)
{
    bytes.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null info covers both failed allocations; the destroy call accepts a png that is itself
    // null.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    std::vector<png_color> palette(PALETTE_ENTRIES);
    for (int i = 0; i < PALETTE_ENTRIES; i++)
        palette[i] = {widen_dac_component(dac[i][0]), widen_dac_component(dac[i][1]), widen_dac_component(dac[i][2])};
    // Row pointers into the caller's pixels, not copies: at width 320, row 2 starts at byte 640.
    // The cast only satisfies libpng's type, as writing does not change the rows.
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; y++)
        rows[y] = const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width);
    // libpng errors after this point land here. The vectors are built above it, so the jump skips
    // no destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "libpng failed";
        return false;
    }
    png_set_write_fn(png, &bytes, append_to_string, flush_nothing);
    png_set_IHDR(png, info, width, height, BIT_DEPTH, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), PALETTE_ENTRIES);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Encoding comes before fopen, so an image that fails to encode leaves a file already at path as
// it was.
bool write_indexed_png(const std::string& path, const uint8_t* pixels, int width, int height,
                       const uint8_t dac[256][3], std::string& error)
{
    std::string bytes;
    if (!encode_indexed_png(pixels, width, height, dac, bytes, error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // The flush brings out errors on bytes still buffered while errno can be kept.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
    int saved = errno;
    // fclose may overwrite errno, so a failure here sets the message only when the write had
    // succeeded.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok)
        error = "cannot write " + path + ": " + std::strerror(saved);
    return ok;
}

bool read_indexed_png(const std::string& path, std::string& pixels, int& width, int& height,
                      uint8_t palette[256][3], std::string& error)
{
    FileCloser in{std::fopen(path.c_str(), "rb")};
    if (!in.file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "cannot read " + path + ": out of memory";
        return false;
    }
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "cannot read " + path + ": not a valid PNG";
        return false;
    }
    png_init_io(png, in.file);
    png_read_info(png, info);
    // Rejected before any output parameter is changed.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != BIT_DEPTH) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + " is not an 8-bit indexed PNG";
        return false;
    }
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    // A PNG may hold fewer than 256 colours: with 16 entries, 16 to 255 stay black. Components are
    // full 8-bit values here, not DAC ones.
    std::memset(palette, 0, PALETTE_ENTRIES * 3);
    for (int i = 0; i < count && i < PALETTE_ENTRIES; i++) {
        palette[i][0] = entries[i].red;
        palette[i][1] = entries[i].green;
        palette[i][2] = entries[i].blue;
    }
    pixels.assign(static_cast<size_t>(width) * height, 0);
    rows.resize(height);
    for (int y = 0; y < height; y++)
        rows[y] = reinterpret_cast<png_bytep>(&pixels[static_cast<size_t>(y) * width]);
    png_read_image(png, rows.data());
    // Reads on to the end of the file, so damage after the pixels also returns false, with the
    // outputs already filled.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool write_rgb_png(const std::string& path, const uint8_t* pixels, int width, int height, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The zero stride means tightly packed rows, 960 bytes at width 320.
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr)) {
        error = "cannot write " + path + ": " + image.message;
        return false;
    }
    return true;
}
