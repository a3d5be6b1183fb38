// Animated GIFs through giflib: a global colour table from the first frame,
// a local one for a frame whose palette differs, the changed rectangle of
// each later frame, and delays in hundredths of a second.
#include "media/gif.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include "media/dac_colour.h"

namespace {

constexpr int COLOUR_RESOLUTION = 8;  // bits per primary in the colour tables
constexpr int BITS_PER_PIXEL = 8;
constexpr int BACKGROUND_INDEX = 0;
// The longest delay a GIF can hold; longer ones are split.
constexpr int64_t MAX_DELAY_CS = 0xFFFF;
// The application extension that makes browsers play the GIF in a loop.
constexpr char LOOP_APPLICATION[] = "NETSCAPE2.0";
constexpr int LOOP_APPLICATION_LENGTH = 11;
constexpr uint8_t LOOP_FOREVER[3] = {1, 0, 0};
// Where the delay sits in an encoded frame: after the extension's
// introducer, label, length and packed fields.
constexpr size_t DELAY_OFFSET = 4;
constexpr int GRAPHICS_CONTROL_LENGTH = 4;

// Tells apart the temporary files of one process.
std::atomic<unsigned> partial_serial;

int write_output(GifFileType* gif, const GifByteType* data, int length)
{
    GifWriter& w = *static_cast<GifWriter*>(gif->UserData);
    if (w.capture) {
        w.capture->insert(w.capture->end(), data, data + length);
        return length;
    }
    if (w.write_error)
        return 0;
    if (std::fwrite(data, 1, static_cast<size_t>(length), w.file) != static_cast<size_t>(length)) {
        w.write_error = errno ? errno : EIO;
        return 0;
    }
    w.bytes += length;
    return length;
}

void write_bytes(GifWriter& w, const std::vector<uint8_t>& bytes)
{
    write_output(w.gif, bytes.data(), static_cast<int>(bytes.size()));
}

std::string write_failure(const GifWriter& w)
{
    return "cannot write " + w.path + ": " + std::strerror(w.write_error ? w.write_error : EIO);
}

struct ColourTable {
    GifColorType colours[GIF_COLOURS];
    ColorMapObject map;
};

void make_table(const uint8_t palette[GIF_COLOURS][3], ColourTable& table)
{
    for (int i = 0; i < GIF_COLOURS; i++)
        table.colours[i] = {palette[i][0], palette[i][1], palette[i][2]};
    table.map = {GIF_COLOURS, BITS_PER_PIXEL, false, table.colours};
}

// The rectangle of a frame that is stored.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Encodes one frame (its control extension and image) into *into.
// transparent is the index that leaves the canvas as it is, or
// NO_TRANSPARENT_COLOR; local is null when the global table holds.
bool encode_frame(GifWriter& w, const uint8_t* rows, const Rect& r, int transparent, const ColorMapObject* local,
                  std::vector<uint8_t>& into)
{
    into.clear();
    w.capture = &into;
    GraphicsControlBlock control = {DISPOSE_DO_NOT, false, 0, transparent};
    GifByteType extension[GRAPHICS_CONTROL_LENGTH];
    EGifGCBToExtension(&control, extension);
    // giflib forgets a local table without freeing it when the next image
    // has none; free it here.
    if (!local && w.gif->Image.ColorMap) {
        GifFreeMapObject(w.gif->Image.ColorMap);
        w.gif->Image.ColorMap = nullptr;
    }
    bool ok = EGifPutExtension(w.gif, GRAPHICS_EXT_FUNC_CODE, GRAPHICS_CONTROL_LENGTH, extension) == GIF_OK &&
              EGifPutImageDesc(w.gif, r.x, r.y, r.width, r.height, false, local) == GIF_OK;
    // giflib may change the row it is given, so each goes through a copy.
    std::vector<uint8_t>& line = w.rows;
    line.resize(static_cast<size_t>(r.width));
    for (int y = 0; ok && y < r.height; y++) {
        std::memcpy(line.data(), rows + static_cast<size_t>(y) * r.width, line.size());
        ok = EGifPutLine(w.gif, line.data(), r.width) == GIF_OK;
    }
    w.capture = nullptr;
    return ok;
}

// Lets go of giflib and the stream without a further write reaching the
// file: what the stream still holds was part of the failed write.
void gif_abandon_writer_only(GifWriter& w)
{
    if (w.gif) {
        int ignored;
        EGifCloseFile(w.gif, &ignored);  // its trailer is refused: write_error is set
        w.gif = nullptr;
    }
    if (w.file) {
        std::fclose(w.file);
        w.file = nullptr;
    }
}

void set_delay(std::vector<uint8_t>& frame, int64_t delay)
{
    frame[DELAY_OFFSET] = static_cast<uint8_t>(delay & 0xFF);
    frame[DELAY_OFFSET + 1] = static_cast<uint8_t>(delay >> 8);
}

// Writes the held frame, shown until end_cs. A delay longer than a GIF
// can hold goes on in frames that change nothing.
bool write_held(GifWriter& w, int64_t end_cs)
{
    int64_t delay = std::max<int64_t>(end_cs - w.held_start_cs, 1);
    for (;;) {
        set_delay(w.held, std::min(delay, MAX_DELAY_CS));
        write_bytes(w, w.held);
        w.frames++;
        if (w.write_error)
            return false;
        if (delay <= MAX_DELAY_CS)
            break;
        delay -= MAX_DELAY_CS;
        uint8_t unchanged = 0;  // one transparent pixel
        if (!encode_frame(w, &unchanged, {0, 0, 1, 1}, unchanged, nullptr, w.held))
            return false;
    }
    w.held.clear();
    return true;
}

// The frames written so far are handed to the system, so that a write
// that fails later cannot cut into them.
bool mark_whole(GifWriter& w)
{
    if (std::fflush(w.file) != 0) {
        w.write_error = errno ? errno : EIO;
        return false;
    }
    w.whole_bytes = w.bytes;
    w.whole_frames = w.frames;
    return true;
}

bool write_header(GifWriter& w)
{
    ColourTable global;
    make_table(w.global_palette, global);
    EGifSetGifVersion(w.gif, true);
    return EGifPutScreenDesc(w.gif, w.width, w.height, COLOUR_RESOLUTION, BACKGROUND_INDEX, &global.map) == GIF_OK &&
           EGifPutExtensionLeader(w.gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(w.gif, LOOP_APPLICATION_LENGTH, LOOP_APPLICATION) == GIF_OK &&
           EGifPutExtensionBlock(w.gif, sizeof LOOP_FOREVER, LOOP_FOREVER) == GIF_OK &&
           EGifPutExtensionTrailer(w.gif) == GIF_OK && !w.write_error;
}

// The rectangle around every pixel whose index or colour the frame changes;
// empty when it changes none.
Rect changed_rect(const GifWriter& w, const uint8_t* pixels, const bool colour_kept[GIF_COLOURS])
{
    int left = w.width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < w.height; y++) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * w.width;
        const uint8_t* old = w.canvas.data() + static_cast<size_t>(y) * w.width;
        int first = 0;
        while (first < w.width && row[first] == old[first] && colour_kept[row[first]])
            first++;
        if (first == w.width)
            continue;
        int last = w.width - 1;
        while (row[last] == old[last] && colour_kept[row[last]])
            last--;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

GifWriter::~GifWriter() { gif_abandon(*this); }

bool gif_open(GifWriter& w, const std::string& path, int width, int height, std::string& error)
{
    gif_abandon(w);
    w.path = path;
    w.width = width;
    w.height = height;
    w.partial_path = path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(partial_serial++);
    int fd = open(w.partial_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || !(w.file = fdopen(fd, "wb"))) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        w.partial_path.clear();
        return false;
    }
    int gif_error = 0;
    w.gif = EGifOpen(&w, write_output, &gif_error);
    if (!w.gif) {
        error = "cannot write " + path + ": " + GifErrorString(gif_error);
        gif_abandon(w);
        return false;
    }
    w.canvas.assign(static_cast<size_t>(width) * height, 0);
    w.held.clear();
    w.started = false;
    w.write_error = 0;
    w.frames = 0;
    w.bytes = 0;
    w.whole_bytes = w.whole_frames = 0;
    return true;
}

bool gif_add_frame(GifWriter& w, const uint8_t* pixels, const uint8_t dac[GIF_COLOURS][3], int64_t start_cs,
                   std::string& error)
{
    uint8_t palette[GIF_COLOURS][3];
    for (int i = 0; i < GIF_COLOURS; i++)
        for (int c = 0; c < 3; c++)
            palette[i][c] = widen_dac_component(dac[i][c]);
    size_t size = w.canvas.size();

    if (!w.started) {
        std::memcpy(w.global_palette, palette, sizeof palette);
        if (!write_header(w) || !mark_whole(w)) {
            error = write_failure(w);
            return false;
        }
        w.started = true;
        std::memcpy(w.canvas_palette, palette, sizeof palette);
        std::memcpy(w.canvas.data(), pixels, size);
        w.held_start_cs = start_cs;
        if (!encode_frame(w, pixels, {0, 0, w.width, w.height}, NO_TRANSPARENT_COLOR, nullptr, w.held)) {
            error = "cannot encode the first frame of " + w.path;
            return false;
        }
        return true;
    }

    // A pixel is unchanged when it keeps its index and that index its colour.
    bool colour_kept[GIF_COLOURS];
    bool palette_changed = false;
    for (int i = 0; i < GIF_COLOURS; i++) {
        colour_kept[i] = std::memcmp(palette[i], w.canvas_palette[i], 3) == 0;
        palette_changed |= !colour_kept[i];
    }
    Rect r = changed_rect(w, pixels, colour_kept);
    if (r.width == 0) {
        if (!palette_changed)
            return true;  // the same frame: the one before is shown longer
        r = {0, 0, 1, 1};  // only colours no pixel shows: kept all the same
    }
    if (!write_held(w, start_cs) || !mark_whole(w)) {
        error = write_failure(w);
        return false;
    }

    ColourTable local;
    bool own_table = std::memcmp(palette, w.global_palette, sizeof palette) != 0;
    if (own_table)
        make_table(palette, local);

    // The rectangle as it is, and with its unchanged pixels transparent
    // through an index that no changed pixel uses.
    std::vector<uint8_t> opaque_rows(static_cast<size_t>(r.width) * r.height), clear_rows(opaque_rows.size());
    bool used[GIF_COLOURS] = {};
    size_t unchanged = 0;
    for (int y = 0; y < r.height; y++) {
        size_t at = static_cast<size_t>(r.y + y) * w.width + r.x;
        for (int x = 0; x < r.width; x++, at++) {
            uint8_t v = pixels[at];
            opaque_rows[static_cast<size_t>(y) * r.width + x] = v;
            bool same = v == w.canvas[at] && colour_kept[v];
            unchanged += same;
            if (!same)
                used[v] = true;
        }
    }
    int transparent = NO_TRANSPARENT_COLOR;
    if (unchanged > 0)
        for (int i = 0; i < GIF_COLOURS && transparent == NO_TRANSPARENT_COLOR; i++)
            if (!used[i])
                transparent = i;
    const ColorMapObject* table = own_table ? &local.map : nullptr;
    if (!encode_frame(w, opaque_rows.data(), r, NO_TRANSPARENT_COLOR, table, w.opaque)) {
        error = "cannot encode a frame of " + w.path;
        return false;
    }
    bool use_clear = false;
    if (transparent != NO_TRANSPARENT_COLOR) {
        for (int y = 0; y < r.height; y++) {
            size_t at = static_cast<size_t>(r.y + y) * w.width + r.x;
            for (int x = 0; x < r.width; x++, at++) {
                uint8_t v = pixels[at];
                bool same = v == w.canvas[at] && colour_kept[v];
                clear_rows[static_cast<size_t>(y) * r.width + x] = same ? static_cast<uint8_t>(transparent) : v;
            }
        }
        if (!encode_frame(w, clear_rows.data(), r, transparent, table, w.transparent)) {
            error = "cannot encode a frame of " + w.path;
            return false;
        }
        use_clear = w.transparent.size() < w.opaque.size();
    }
    w.held.swap(use_clear ? w.transparent : w.opaque);
    w.held_start_cs = start_cs;
    std::memcpy(w.canvas.data(), pixels, size);
    std::memcpy(w.canvas_palette, palette, sizeof palette);
    return true;
}

bool gif_finish(GifWriter& w, int64_t end_cs, std::string& error)
{
    if (!w.file) {
        error = "cannot write " + w.path + ": it was not opened";
        return false;
    }
    if (!w.started) {
        error = "no frame to write into " + w.path;
        gif_abandon(w);
        return false;
    }
    bool ok = write_held(w, end_cs);
    int gif_error = 0;
    ok = EGifCloseFile(w.gif, &gif_error) == GIF_OK && ok && !w.write_error;
    w.gif = nullptr;
    // The data must have reached the disk before the file takes its name.
    if (ok && (std::fflush(w.file) != 0 || fsync(fileno(w.file)) != 0))
        w.write_error = errno;
    int close_result = std::fclose(w.file);
    w.file = nullptr;
    if (close_result != 0 && !w.write_error)
        w.write_error = errno;
    if (!ok || w.write_error || std::rename(w.partial_path.c_str(), w.path.c_str()) != 0) {
        if (!w.write_error)
            w.write_error = errno ? errno : EIO;
        error = write_failure(w);
        gif_abandon(w);
        return false;
    }
    w.partial_path.clear();
    return true;
}

bool gif_keep_whole_frames(GifWriter& w, std::string& error)
{
    std::string why = write_failure(w);
    if (!w.file || w.whole_frames == 0) {
        error = why + "; no frame was written whole";
        gif_abandon(w);
        return false;
    }
    int fd = dup(fileno(w.file));
    gif_abandon_writer_only(w);
    static const char TRAILER = ';';
    bool ok = fd >= 0 && ftruncate(fd, w.whole_bytes) == 0 && pwrite(fd, &TRAILER, 1, w.whole_bytes) == 1 &&
              fsync(fd) == 0;
    int saved = errno;
    if (fd >= 0 && close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok || std::rename(w.partial_path.c_str(), w.path.c_str()) != 0) {
        error = why + "; the frames before cannot be kept either: " + std::strerror(ok ? errno : saved);
        gif_abandon(w);
        return false;
    }
    w.partial_path.clear();
    w.frames = w.whole_frames;
    w.bytes = w.whole_bytes + 1;
    error = why;
    return true;
}

void gif_abandon(GifWriter& w)
{
    if (w.gif) {
        int ignored;
        EGifCloseFile(w.gif, &ignored);
        w.gif = nullptr;
    }
    if (w.file) {
        std::fclose(w.file);
        w.file = nullptr;
    }
    if (!w.partial_path.empty()) {
        unlink(w.partial_path.c_str());
        w.partial_path.clear();
    }
    w.started = false;
    w.capture = nullptr;
}
