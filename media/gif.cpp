// Animated GIFs through giflib: first written as the frames come (a global
// colour table from the first frame, a local one for a frame whose palette
// differs, the changed rectangle of each later frame, delays in hundredths
// of a second), then once more with tables trimmed to the colours used.
#include "media/gif.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gif_lib.h>
#include <unordered_map>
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

bool write_header(GifWriter& w, const ColorMapObject* table)
{
    EGifSetGifVersion(w.gif, true);
    return EGifPutScreenDesc(w.gif, w.width, w.height, COLOUR_RESOLUTION, BACKGROUND_INDEX, table) == GIF_OK &&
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
        ColourTable global;
        make_table(w.global_palette, global);
        if (!write_header(w, &global.map) || !mark_whole(w)) {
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
    // The colour tables and the form of each frame are chosen again when
    // the file is finished (trim_colour_tables); here one encoding holds it.
    const ColorMapObject* table = own_table ? &local.map : nullptr;
    bool use_clear = false;
    if (transparent == NO_TRANSPARENT_COLOR &&
        !encode_frame(w, opaque_rows.data(), r, NO_TRANSPARENT_COLOR, table, w.opaque)) {
        error = "cannot encode a frame of " + w.path;
        return false;
    }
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
        use_clear = true;
    }
    w.held.swap(use_clear ? w.transparent : w.opaque);
    w.held_start_cs = start_cs;
    std::memcpy(w.canvas.data(), pixels, size);
    std::memcpy(w.canvas_palette, palette, sizeof palette);
    return true;
}

namespace {

// A colour as one number, 0xRRGGBB.
uint32_t rgb_of(const GifColorType& c) { return uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue; }

// A colour table holding only some colours: the smallest power of two of
// entries that holds them, the rest black.
struct TrimmedTable {
    GifColorType entries[GIF_COLOURS] = {};
    ColorMapObject map = {};
    int count = 0;  // the colours it holds, entries 0 .. count - 1
};

constexpr int SMALLEST_TABLE_BITS = 1;
// A frame drawn with the global table tries a table of its own only when
// that needs at least this many bits fewer a pixel: for less the table
// itself costs about what the codes save, and each try is an encoding.
constexpr int OWN_TABLE_BITS_SAVED = 2;

void trim_table(const std::vector<uint32_t>& ids, const std::vector<uint32_t>& colour_of_id, TrimmedTable& t)
{
    t.count = static_cast<int>(ids.size());
    int bits = SMALLEST_TABLE_BITS;
    while ((1 << bits) < t.count)
        bits++;
    for (int i = 0; i < (1 << bits); i++) {
        uint32_t c = i < t.count ? colour_of_id[ids[i]] : 0;
        t.entries[i] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8), static_cast<GifByteType>(c)};
    }
    t.map = {1 << bits, bits, false, t.entries};
}

// One frame of the finished file: what it stores and how long it shows.
struct FramePlan {
    Rect r;
    bool global = true;         // drawn with the global table
    std::vector<uint32_t> ids;  // the colours of the stored rectangle, when local
    int delay = 0;
};

// One frame of a GIF as read back: its rectangle, its colours, its
// transparent index and delay, and its pixels.
struct GifFrame {
    Rect d;
    bool local = false;  // it has a colour table of its own
    int colour_count = 0;
    GifColorType colours[GIF_COLOURS] = {};
    int transparent = NO_TRANSPARENT_COLOR;
    int delay = 0;
    std::vector<uint8_t> raster;
};

// Reads a GIF back one frame at a time, so that a long one is never held whole.
class FrameReader {
public:
    FrameReader() = default;
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;
    ~FrameReader()
    {
        if (gif) {
            int ignored;
            DGifCloseFile(gif, &ignored);
        }
    }

    bool open(const std::string& path, std::string& error)
    {
        int status = 0;
        gif = DGifOpenFileName(path.c_str(), &status);
        if (!gif) {
            error = GifErrorString(status);
            return false;
        }
        return true;
    }

    int width() const { return gif->SWidth; }
    int height() const { return gif->SHeight; }

    // The next frame; false at the end (error empty) or on a fault.
    bool next(GifFrame& f, std::string& error)
    {
        error.clear();
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        for (;;) {
            GifRecordType type;
            if (DGifGetRecordType(gif, &type) != GIF_OK)
                return fault(error);
            if (type == TERMINATE_RECORD_TYPE)
                return false;
            if (type == EXTENSION_RECORD_TYPE) {
                int code;
                GifByteType* block;
                if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                    return fault(error);
                if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == GRAPHICS_CONTROL_LENGTH)
                    DGifExtensionToGCB(block[0], block + 1, &control);
                while (block)
                    if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                        return fault(error);
                continue;
            }
            if (type != IMAGE_DESC_RECORD_TYPE)
                continue;
            if (DGifGetImageDesc(gif) != GIF_OK)
                return fault(error);
            const GifImageDesc& d = gif->Image;
            f.d = {d.Left, d.Top, d.Width, d.Height};
            if (d.Left < 0 || d.Top < 0 || d.Left + d.Width > width() || d.Top + d.Height > height() || d.Interlace) {
                error = "a frame outside the picture";
                return false;
            }
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            f.local = d.ColorMap != nullptr;
            f.colour_count = map ? std::min(map->ColorCount, GIF_COLOURS) : 0;
            for (int k = 0; k < f.colour_count; k++)
                f.colours[k] = map->Colors[k];
            f.transparent = control.TransparentColor;
            f.delay = control.DelayTime;
            f.raster.resize(static_cast<size_t>(d.Width) * d.Height);
            for (int y = 0; y < d.Height; y++)
                if (DGifGetLine(gif, f.raster.data() + static_cast<size_t>(y) * d.Width, d.Width) != GIF_OK)
                    return fault(error);
            return true;
        }
    }

private:
    bool fault(std::string& error)
    {
        error = GifErrorString(gif->Error);
        return false;
    }
    GifFileType* gif = nullptr;
};

// Replays frames onto a canvas of colour ids: for each, the ids its pixels
// leave in its own rectangle (drawn) and the canvas before it.
class FrameReplay {
public:
    FrameReplay(int width, int height) : width(width), canvas(static_cast<size_t>(width) * height, NONE) {}

    static constexpr uint32_t NONE = 0xFFFFFFFFu;  // no colour yet: differs from every colour

    // The ids frame f leaves in its rectangle.
    void frame(const GifFrame& f, std::vector<uint32_t>& drawn)
    {
        uint32_t id_of_index[GIF_COLOURS];
        for (int k = 0; k < GIF_COLOURS; k++)
            id_of_index[k] = id_of(k < f.colour_count ? rgb_of(f.colours[k]) : 0);
        const Rect& d = f.d;
        drawn.resize(static_cast<size_t>(d.width) * d.height);
        for (int y = 0; y < d.height; y++)
            for (int x = 0; x < d.width; x++) {
                int v = f.raster[static_cast<size_t>(y) * d.width + x];
                drawn[static_cast<size_t>(y) * d.width + x] = v == f.transparent ? at(d.x + x, d.y + y) : id_of_index[v];
            }
    }

    // The rectangle of frame f whose colours differ from the canvas, or a
    // single pixel when none does (the frame still holds its delay).
    Rect changed(const GifFrame& f, const std::vector<uint32_t>& drawn) const
    {
        const Rect& d = f.d;
        int left = d.width, right = -1, top = -1, bottom = -1;
        for (int y = 0; y < d.height; y++)
            for (int x = 0; x < d.width; x++)
                if (drawn[static_cast<size_t>(y) * d.width + x] != at(d.x + x, d.y + y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
        if (right < 0)
            return {0, 0, 1, 1};
        return {d.x + left, d.y + top, right - left + 1, bottom - top + 1};
    }

    // The colour id at (x, y) after frame f, which drew drawn.
    uint32_t after(const GifFrame& f, const std::vector<uint32_t>& drawn, int x, int y) const
    {
        const Rect& d = f.d;
        if (x >= d.x && x < d.x + d.width && y >= d.y && y < d.y + d.height)
            return drawn[static_cast<size_t>(y - d.y) * d.width + (x - d.x)];
        return at(x, y);
    }

    uint32_t at(int x, int y) const { return canvas[static_cast<size_t>(y) * width + x]; }

    void apply(const GifFrame& f, const std::vector<uint32_t>& drawn)
    {
        const Rect& d = f.d;
        for (int y = 0; y < d.height; y++)
            std::copy_n(drawn.data() + static_cast<size_t>(y) * d.width, d.width,
                        canvas.data() + static_cast<size_t>(d.y + y) * width + d.x);
    }

    uint32_t id_of(uint32_t rgb)
    {
        auto [it, added] = ids.try_emplace(rgb, static_cast<uint32_t>(colours.size()));
        if (added)
            colours.push_back(rgb);
        return it->second;
    }

    std::vector<uint32_t> colours;  // the colour of each id

private:
    int width;
    std::vector<uint32_t> canvas;
    std::unordered_map<uint32_t, uint32_t> ids;
};

// Adds the ids of the picture in r after frame i to a table's ids, marking
// them in held (one flag per id).
void add_colours(const FrameReplay& replay, const GifFrame& f, const std::vector<uint32_t>& drawn, const Rect& r,
                 std::vector<uint32_t>& ids, std::vector<uint8_t>& held)
{
    held.resize(std::max(held.size(), replay.colours.size()));
    auto add = [&](uint32_t id) {
        if (!held[id]) {
            held[id] = 1;
            ids.push_back(id);
        }
    };
    const Rect& d = f.d;
    if (r.x < d.x || r.y < d.y || r.x + r.width > d.x + d.width || r.y + r.height > d.y + d.height) {
        for (int y = r.y; y < r.y + r.height; y++)
            for (int x = r.x; x < r.x + r.width; x++)
                add(replay.after(f, drawn, x, y));
        return;
    }
    for (int y = 0; y < r.height; y++) {
        const uint32_t* row = drawn.data() + static_cast<size_t>(r.y - d.y + y) * d.width + (r.x - d.x);
        uint32_t last = FrameReplay::NONE;
        for (int x = 0; x < r.width; x++)
            if (row[x] != last)
                add(last = row[x]);
    }
}

// How a frame's unchanged pixels are stored: as they are, transparent, or
// whichever of the two encodes smaller.
enum class Form { opaque, transparent, smaller };

// Encodes frame i in r through a table (local null: the global one) whose
// indices are index_of, in the form asked for (transparency only when the
// table has an entry to spare); says which form it took.
bool encode_frame_in(GifWriter& out, const FrameReplay& replay, const GifFrame& f, const std::vector<uint32_t>& drawn,
                     const Rect& r, const TrimmedTable& table, const ColorMapObject* local,
                     const std::vector<int>& index_of, bool first, Form& form, std::vector<uint8_t>& best)
{
    size_t size = static_cast<size_t>(r.width) * r.height;
    std::vector<uint8_t> opaque(size), clear(size);
    size_t unchanged = 0;
    const Rect& d = f.d;
    bool inside = r.x >= d.x && r.y >= d.y && r.x + r.width <= d.x + d.width && r.y + r.height <= d.y + d.height;
    auto t = static_cast<uint8_t>(table.count);
    for (int y = 0; y < r.height; y++) {
        uint8_t* o = opaque.data() + static_cast<size_t>(y) * r.width;
        uint8_t* c = clear.data() + static_cast<size_t>(y) * r.width;
        const uint32_t* row = inside ? drawn.data() + static_cast<size_t>(r.y - d.y + y) * d.width + (r.x - d.x) : nullptr;
        for (int x = 0; x < r.width; x++) {
            uint32_t id = row ? row[x] : replay.after(f, drawn, r.x + x, r.y + y);
            auto v = static_cast<uint8_t>(index_of[id]);
            bool same = !first && id == replay.at(r.x + x, r.y + y);
            unchanged += same;
            o[x] = v;
            c[x] = same ? t : v;
        }
    }
    if (unchanged == 0 || table.count >= table.map.ColorCount)
        form = Form::opaque;
    if (form != Form::transparent && !encode_frame(out, opaque.data(), r, NO_TRANSPARENT_COLOR, local, best))
        return false;
    if (form == Form::opaque)
        return true;
    std::vector<uint8_t> trial;
    if (!encode_frame(out, clear.data(), r, table.count, local, trial))
        return false;
    if (form == Form::transparent || trial.size() < best.size()) {
        best.swap(trial);
        form = Form::transparent;
    } else {
        form = Form::opaque;
    }
    return true;
}

// Writes the frames of the finished file at from into out again, with a
// global table of only the colours the frames drawn with it use, and each
// frame in whichever of its forms is smallest: the rectangle whose colours
// change, with or without transparency, with the global table or a local
// one of its own colours. Every frame shows the same colours for the same
// time as before.
bool write_trimmed(const std::string& from, GifWriter& out, std::string& error)
{
    std::string why;
    auto unreadable = [&] {
        error = "cannot read back " + out.path + ": " + why;
        return false;
    };
    // First the rectangles and the colours each table needs.
    FrameReader first_reading;
    if (!first_reading.open(from, why))
        return unreadable();
    std::vector<FramePlan> plans;
    std::vector<uint32_t> global_ids, drawn;
    std::vector<uint8_t> in_global, in_local;
    FrameReplay planning(first_reading.width(), first_reading.height());
    GifFrame f;
    while (first_reading.next(f, why)) {
        FramePlan& p = plans.emplace_back();
        p.delay = f.delay;
        planning.frame(f, drawn);
        p.r = planning.changed(f, drawn);
        p.global = plans.size() == 1 || !f.local;
        if (p.global) {
            add_colours(planning, f, drawn, p.r, global_ids, in_global);
        } else {
            in_local.assign(in_local.size(), 0);
            add_colours(planning, f, drawn, p.r, p.ids, in_local);
        }
        planning.apply(f, drawn);
    }
    if (!why.empty())
        return unreadable();
    if (global_ids.size() > static_cast<size_t>(GIF_COLOURS)) {
        error = "cannot write " + out.path + ": more colours than one table holds";
        return false;
    }
    // The second replay gives every colour the id the first gave it.
    FrameReader second_reading;
    if (!second_reading.open(from, why))
        return unreadable();
    FrameReplay replay(second_reading.width(), second_reading.height());
    const std::vector<uint32_t>& colour_of_id = planning.colours;
    TrimmedTable global;
    trim_table(global_ids, colour_of_id, global);
    if (!write_header(out, &global.map)) {
        error = write_failure(out);
        return false;
    }
    std::vector<int> global_index, local_index;
    for (size_t k = 0; k < global_ids.size(); k++) {
        if (global_ids[k] >= global_index.size())
            global_index.resize(global_ids[k] + 1, -1);
        global_index[global_ids[k]] = static_cast<int>(k);
    }
    std::vector<uint8_t> best, trial;
    for (size_t i = 0; i < plans.size(); i++) {
        const FramePlan& p = plans[i];
        if (!second_reading.next(f, why))
            return unreadable();
        replay.frame(f, drawn);
        // A table of the frame's own colours: for a frame of a palette of its
        // own, or one that may beat the global table by needing fewer bits.
        std::vector<uint32_t> own_ids = p.ids;
        if (p.global && i > 0) {
            in_local.assign(in_local.size(), 0);
            add_colours(replay, f, drawn, p.r, own_ids, in_local);
        }
        TrimmedTable own;
        trim_table(own_ids, colour_of_id, own);
        for (size_t k = 0; k < own_ids.size(); k++) {
            if (own_ids[k] >= local_index.size())
                local_index.resize(own_ids[k] + 1, -1);
            local_index[own_ids[k]] = static_cast<int>(k);
        }
        // A frame of a palette of its own whose colours shown are all in the
        // global table can do without its own.
        global_index.resize(std::max(global_index.size(), colour_of_id.size()), -1);
        bool fits_global = p.global || std::all_of(own_ids.begin(), own_ids.end(),
                                                   [&](uint32_t id) { return global_index[id] >= 0; });
        bool ok = true;
        Form form = Form::smaller;
        if (fits_global) {
            ok = encode_frame_in(out, replay, f, drawn, p.r, global, nullptr, global_index, i == 0, form, best);
            // A table of its own is tried in the form that won.
            if (ok && i > 0 && own.map.BitsPerPixel + OWN_TABLE_BITS_SAVED <= global.map.BitsPerPixel) {
                ok = encode_frame_in(out, replay, f, drawn, p.r, own, &own.map, local_index, false, form, trial);
                if (ok && trial.size() < best.size())
                    best.swap(trial);
            }
        } else {
            ok = encode_frame_in(out, replay, f, drawn, p.r, own, &own.map, local_index, false, form, best);
        }
        if (!ok) {
            error = "cannot encode a frame of " + out.path;
            return false;
        }
        set_delay(best, p.delay);
        write_bytes(out, best);
        out.frames++;
        if (out.write_error) {
            error = write_failure(out);
            return false;
        }
        replay.apply(f, drawn);
    }
    return true;
}

}  // namespace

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
    if (ok && std::fflush(w.file) != 0)
        w.write_error = errno;
    int close_result = std::fclose(w.file);
    w.file = nullptr;
    if (close_result != 0 && !w.write_error)
        w.write_error = errno;
    if (!ok || w.write_error) {
        if (!w.write_error)
            w.write_error = EIO;
        error = write_failure(w);
        gif_abandon(w);
        return false;
    }
    // The frames again, beside the first writing, with their tables trimmed.
    GifWriter out;
    if (!gif_open(out, w.path, w.width, w.height, error) || !write_trimmed(w.partial_path, out, error)) {
        gif_abandon(w);
        return false;
    }
    ok = EGifCloseFile(out.gif, &gif_error) == GIF_OK && !out.write_error;
    out.gif = nullptr;
    // The data must have reached the disk before the file takes its name.
    if (ok && (std::fflush(out.file) != 0 || fsync(fileno(out.file)) != 0))
        out.write_error = errno;
    close_result = std::fclose(out.file);
    out.file = nullptr;
    if (close_result != 0 && !out.write_error)
        out.write_error = errno;
    if (!ok || out.write_error || std::rename(out.partial_path.c_str(), w.path.c_str()) != 0) {
        if (!out.write_error)
            out.write_error = errno ? errno : EIO;
        error = write_failure(out);
        gif_abandon(w);
        return false;
    }
    out.partial_path.clear();
    gif_abandon(w);  // the first writing
    w.frames = out.frames;
    w.bytes = out.bytes;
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
