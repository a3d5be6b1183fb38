// Animated GIFs through giflib. Each frame is chosen (the smallest of its
// forms) and encoded as it comes, into a first writing that is a whole GIF
// at every frame. The global colour table grows with the colours the
// frames use, each keeping the index it got first, and a frame's codes are
// as narrow as its highest index allows, whatever the table's size: when
// the file is finished its frames are copied as they are under a header
// of the table as it ended, but for a frame that had to have a table of
// its own for a colour that the global table came to hold, which is read
// back and chosen again.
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
// Where the global colour table starts: after the signature and the
// screen descriptor.
constexpr off_t GLOBAL_TABLE_OFFSET = 13;
constexpr int SMALLEST_TABLE_BITS = 1;
// A frame that the global table can draw tries a table of its own only
// when its codes start at least this many bits narrower than through the
// global table: for less the table itself costs about what the codes save.
constexpr int OWN_TABLE_BITS_SAVED = 2;

// Tells apart the temporary files of one process.
std::atomic<unsigned> partial_serial;

int write_output(GifFileType* gif, const GifByteType* data, int length)
{
    GifWriter& w = *static_cast<GifWriter*>(gif->UserData);
    if (w.capture) {
        if (w.gave_up || w.capture->size() + static_cast<size_t>(length) > w.give_up) {
            w.gave_up = true;
            return 0;
        }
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

void write_bytes(GifWriter& w, const uint8_t* bytes, size_t size)
{
    write_output(w.gif, bytes, static_cast<int>(size));
}

std::string write_failure(const GifWriter& w)
{
    return "cannot write " + w.path + ": " + std::strerror(w.write_error ? w.write_error : EIO);
}

// The bits of a colour table that holds count colours: the smallest power
// of two that holds them.
int table_bits(size_t count)
{
    int bits = SMALLEST_TABLE_BITS;
    while ((size_t{1} << bits) < count)
        bits++;
    return bits;
}

// A colour table of some colours, the rest of its power of two black.
struct ColourTable {
    GifColorType entries[GIF_COLOURS] = {};
    ColorMapObject map = {};
};

void make_table(const uint32_t* colours, size_t count, ColourTable& t)
{
    int bits = table_bits(count);
    for (int i = 0; i < (1 << bits); i++) {
        uint32_t c = static_cast<size_t>(i) < count ? colours[i] : 0;
        t.entries[i] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8), static_cast<GifByteType>(c)};
    }
    t.map = {1 << bits, bits, false, t.entries};
}

// The rectangle of a frame that is stored.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

enum class Coding { done, gave_up, failed };

// Encodes one frame (its control extension and image) into *into, giving
// up once it is longer than give_up bytes. transparent is the index that
// leaves the canvas as it is, or NO_TRANSPARENT_COLOR; local is null when
// the global table holds, the codes then code_bits wide at first.
Coding encode_frame(GifWriter& w, uint8_t* rows, const Rect& r, int transparent, const ColorMapObject* local,
                    int code_bits, std::vector<uint8_t>& into, size_t give_up = SIZE_MAX)
{
    into.clear();
    w.capture = &into;
    w.give_up = give_up;
    w.gave_up = false;
    GraphicsControlBlock control = {DISPOSE_DO_NOT, false, 0, transparent};
    GifByteType extension[GRAPHICS_CONTROL_LENGTH];
    EGifGCBToExtension(&control, extension);
    // giflib forgets a local table without freeing it when the next image
    // has none; free it here.
    if (!local && w.gif->Image.ColorMap) {
        GifFreeMapObject(w.gif->Image.ColorMap);
        w.gif->Image.ColorMap = nullptr;
    }
    // giflib takes the code size of a frame without a table of its own from
    // the global table's bits: the fewest that hold the frame's indices do.
    if (!local)
        w.gif->SColorMap->BitsPerPixel = code_bits;
    bool ok = EGifPutExtension(w.gif, GRAPHICS_EXT_FUNC_CODE, GRAPHICS_CONTROL_LENGTH, extension) == GIF_OK &&
              EGifPutImageDesc(w.gif, r.x, r.y, r.width, r.height, false, local) == GIF_OK;
    // giflib may change the rows it is given (each trial makes them anew).
    for (int y = 0; ok && y < r.height; y++)
        ok = EGifPutLine(w.gif, rows + static_cast<size_t>(y) * r.width, r.width) == GIF_OK;
    w.capture = nullptr;
    w.give_up = SIZE_MAX;
    if (w.gave_up)
        return Coding::gave_up;
    return ok ? Coding::done : Coding::failed;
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

// giflib's LZW coding: a code size byte, then a clear code, the codes of
// the strings (first code_bits + 1 bits wide, a bit wider each time the
// next free code reaches a power of two), the end code, in sub-blocks of
// up to 255 bytes and an empty one. The strings a picture is cut into
// depend only on which of its pixels are equal, not on their indices, so
// a picture coded through one table is cut as through another until the
// string table fills and starts again; until then its length through any
// table follows from the number of strings alone.
constexpr size_t LZW_CODES = 4096;
// A frame's control extension and image descriptor.
constexpr size_t FRAME_HEAD_BYTES = 8 + 10;

// The first free code after the clear and end codes.
size_t first_free_code(int code_bits) { return (size_t{1} << code_bits) + 2; }

// The bytes of the coding of strings strings at code_bits (at least 2),
// none of them after the table filled.
size_t lzw_bytes(size_t strings, int code_bits)
{
    size_t start = first_free_code(code_bits);
    auto width = static_cast<size_t>(code_bits) + 1;
    // Each string's code, the clear and end codes at the first width ...
    size_t bits = (strings + 2) * width;
    // ... and a bit more for every code from where the free code reached
    // each power of two: the k-th string's code (from 1) after the free
    // code reached start + k - 2, the end code after start + strings - 1.
    for (size_t power = size_t{1} << width; power < LZW_CODES; power <<= 1) {
        if (start + strings >= power + 2)
            bits += start + strings - power - 1;  // the strings from k = power - start + 2
        if (start + strings - 1 >= power)
            bits += 1;  // the end code
    }
    size_t data = (bits + 7) / 8;
    return 1 + data + (data + 254) / 255 + 1;
}

// A run of pixels of one index, unchanged (showing what they showed
// before) or not, as one number: length << 9 | unchanged << 8 | index.
uint64_t run_of(uint8_t index, bool unchanged, uint64_t length)
{
    return length << 9 | uint64_t{unchanged} << 8 | index;
}
uint8_t run_index(uint64_t run) { return static_cast<uint8_t>(run & 0xFF); }
bool run_unchanged(uint64_t run) { return (run >> 8 & 1) != 0; }
size_t run_length(uint64_t run) { return static_cast<size_t>(run >> 9); }

// A rectangle to store: its pixels in runs, row after row, as indices into
// 256 colours.
struct Picture {
    Rect r;
    const std::vector<uint64_t>* runs = nullptr;
    const uint32_t* palette = nullptr;
    bool first = false;  // the first frame: every pixel is new
};

// A frame's forms, as bits: its unchanged pixels transparent, its own table.
constexpr int FORM_CLEAR = 1, FORM_OWN = 2;

// Chooses the smallest form of the picture p and encodes it into best
// through coder's giflib. The frame draws with the global table when that
// holds its colours, and tries a table of its own when it needs fewer
// bits. Tries the form of the frame before first, then the others, each
// giving up once it is no smaller than the best so far. record, when
// given, keeps what the choice depended on.
bool store_frame(GifWriter& w, GifWriter& coder, const Picture& p, GifWriter::Stored* record,
                 std::vector<uint8_t>& best, std::string& error)
{
    const Rect& r = p.r;
    const std::vector<uint64_t>& runs = *p.runs;
    // The indices used, all and those of changed pixels, in the order
    // first seen.
    bool seen[GIF_COLOURS] = {}, seen_changed[GIF_COLOURS] = {};
    uint8_t order[GIF_COLOURS], order_changed[GIF_COLOURS];
    int used = 0, used_changed = 0;
    size_t unchanged = 0, pixels = 0;
    for (uint64_t run : runs) {
        uint8_t v = run_index(run);
        if (!seen[v]) {
            seen[v] = true;
            order[used++] = v;
        }
        if (run_unchanged(run)) {
            unchanged += run_length(run);
        } else if (!seen_changed[v]) {
            seen_changed[v] = true;
            order_changed[used_changed++] = v;
        }
        pixels += run_length(run);
    }
    if (pixels != static_cast<size_t>(r.width) * r.height) {
        error = "cannot encode a frame of " + w.path + ": its pixels are not whole";
        return false;
    }
    const uint32_t* palette = p.palette;
    // The global table's index of each index used, and the highest.
    uint8_t global_of[GIF_COLOURS] = {};
    bool fits = true;
    int highest = 0;
    for (int k = 0; k < used && fits; k++) {
        auto g = w.global_index.find(palette[order[k]]);
        fits = g != w.global_index.end();
        if (fits) {
            global_of[order[k]] = static_cast<uint8_t>(g->second);
            highest = std::max(highest, g->second);
        }
    }
    // Tables of the frame's own: of all its colours, and of its changed
    // pixels' colours and one entry more for the others, transparent.
    struct OwnTable {
        uint32_t colours[GIF_COLOURS + 1] = {};
        size_t count = 0;
        uint8_t index_of[GIF_COLOURS] = {};
        void add(const uint32_t* palette, const uint8_t* indices, int n)
        {
            for (int k = 0; k < n; k++) {
                uint32_t c = palette[indices[k]];
                size_t at = std::find(colours, colours + count, c) - colours;
                if (at == count)
                    colours[count++] = c;
                index_of[indices[k]] = static_cast<uint8_t>(at);
            }
        }
    } own[2];
    own[0].add(palette, order, used);
    own[1].add(palette, order_changed, used_changed);
    if (record) {
        record->own_only = !fits;
        if (!fits)
            record->colours.assign(own[0].colours, own[0].colours + own[0].count);
    }
    // The transparent index through the global table: the first that no
    // changed pixel shows (the table's entries beyond its colours are not
    // there yet). A frame is coded with the fewest bits that hold its
    // highest index: the table's size does not bind it.
    size_t global_count = w.global_colours.size();
    int clear_global = -1, clear_highest = 0;
    if (fits && unchanged > 0) {
        bool taken[GIF_COLOURS + 1] = {};
        for (int k = 0; k < used_changed; k++) {
            taken[global_of[order_changed[k]]] = true;
            clear_highest = std::max<int>(clear_highest, global_of[order_changed[k]]);
        }
        int t = 0;
        while (taken[t])
            t++;
        if (static_cast<size_t>(t) < (size_t{1} << table_bits(global_count))) {
            clear_global = t;
            clear_highest = std::max(clear_highest, t);
        }
    }
    auto bits_for = [](size_t entries) { return std::max(2, table_bits(entries)); };
    int own_bits[2] = {table_bits(own[0].count), table_bits(own[1].count + 1)};
    // code_bits[form] and, for a table of its own, its entries.
    int code_bits[4] = {bits_for(static_cast<size_t>(highest) + 1), bits_for(static_cast<size_t>(clear_highest) + 1),
                        std::max(2, own_bits[0]), std::max(2, own_bits[1])};
    auto possible = [&](int form) {
        bool mine = form & FORM_OWN, clear = form & FORM_CLEAR;
        if (clear && unchanged == 0)
            return false;
        if (!mine)
            return fits && (!clear || clear_global >= 0);
        if (clear && own[1].count == static_cast<size_t>(GIF_COLOURS))
            return false;  // no entry to spare
        // A table of its own only when it needs a few bits fewer.
        return !fits || (!p.first && code_bits[form] + OWN_TABLE_BITS_SAVED <= code_bits[form & FORM_CLEAR]);
    };
    ColourTable own_tables[2];
    for (int k = 0; k < 2; k++)
        if (possible(FORM_OWN | k))
            make_table(own[k].colours, own[k].count + static_cast<size_t>(k), own_tables[k]);
    auto table_bytes = [&](int form) { return form & FORM_OWN ? 3 * (size_t{1} << own_bits[form & FORM_CLEAR]) : 0; };
    std::vector<uint8_t>& rows = w.rows;
    rows.resize(static_cast<size_t>(r.width) * r.height);
    bool found = false;
    int best_form = 0;
    // What the codings so far tell of each picture (opaque, transparent):
    // the strings it is cut into, when one coding of it was finished.
    struct Strings {
        bool known = false;
        size_t least = 0;
    } strings[2];
    auto attempt = [&](int form) {
        if (!possible(form))
            return true;
        bool mine = form & FORM_OWN, clear = form & FORM_CLEAR;
        // The same picture through the other table: its length follows from
        // its strings, so it is coded only when it can be the smallest.
        const Strings& known = strings[clear ? 1 : 0];
        if (found && known.known &&
            FRAME_HEAD_BYTES + table_bytes(form) + lzw_bytes(known.least, code_bits[form]) >= best.size())
            return true;
        const uint8_t* index_of = mine ? own[clear ? 1 : 0].index_of : global_of;
        auto t = static_cast<uint8_t>(mine ? own[1].count : static_cast<size_t>(std::max(clear_global, 0)));
        uint8_t* out = rows.data();
        for (uint64_t run : runs) {
            size_t length = run_length(run);
            std::memset(out, clear && run_unchanged(run) ? t : index_of[run_index(run)], length);
            out += length;
        }
        Coding c = encode_frame(coder, rows.data(), r, clear ? t : NO_TRANSPARENT_COLOR,
                                mine ? &own_tables[clear ? 1 : 0].map : nullptr, code_bits[form], w.trial,
                                found ? best.size() - 1 : SIZE_MAX);
        if (c == Coding::failed)
            return false;
        if (c == Coding::done) {
            // The fewest strings that give this length, while the table
            // holds them all at either code size (a few codes to spare: a
            // coding that filled it is longer than any of these).
            int widest = std::max(code_bits[form], code_bits[form ^ FORM_OWN]);
            size_t head = FRAME_HEAD_BYTES + table_bytes(form);
            size_t limit = LZW_CODES - first_free_code(widest) - 3, low = 1, high = limit;
            size_t lzw = w.trial.size() > head ? w.trial.size() - head : 0;
            while (low < high) {
                size_t mid = (low + high) / 2;
                if (lzw_bytes(mid, code_bits[form]) < lzw)
                    low = mid + 1;
                else
                    high = mid;
            }
            Strings& learnt = strings[clear ? 1 : 0];
            learnt.known = lzw_bytes(low, code_bits[form]) == lzw;
            learnt.least = low;
            best.swap(w.trial);
            best_form = form;
            found = true;
        }
        return true;
    };
    // The form of the frame before, the same picture through the other
    // table (mostly settled by its strings), then the other picture.
    int first = w.last_form;
    for (int k : {0, FORM_OWN, FORM_CLEAR, FORM_CLEAR | FORM_OWN})
        if (!attempt(first ^ k)) {
            error = "cannot encode a frame of " + w.path;
            return false;
        }
    if (!found) {
        error = "cannot encode a frame of " + w.path;
        return false;
    }
    w.last_form = best_form;
    return true;
}

// Makes the runs of the rectangle r of pixels (stride apart, indices into
// palette), each pixel marked unchanged where it shows what before shows
// (the colours on show, then changed to the frame's; null for the first
// frame). old, when not null, holds the indices on show under the same
// palette, which spares looking up a pixel that keeps its index. The
// frame's colours join the global table when it adds them (in the order
// first seen). False with a message when the table is full.
bool make_runs(GifWriter& w, const Rect& r, const uint8_t* pixels, size_t stride, const uint32_t* palette,
               uint32_t* before, const uint8_t* old, bool adds, std::string& error)
{
    w.run_list.clear();
    bool seen[GIF_COLOURS] = {};
    bool full = false;
    int value = -1;
    bool kept = false;
    uint64_t length = 0;
    auto next_run = [&](int v, bool k) {
        if (length)
            w.run_list.push_back(run_of(static_cast<uint8_t>(value), kept, length));
        value = v;
        kept = k;
        length = 1;
        if (!adds || seen[v])
            return;
        seen[v] = true;
        uint32_t c = palette[v];
        if (w.global_index.count(c))
            return;
        if (w.global_colours.size() == static_cast<size_t>(GIF_COLOURS)) {
            full = true;
            return;
        }
        w.global_index.emplace(c, static_cast<int>(w.global_colours.size()));
        w.global_colours.push_back(c);
    };
    for (int y = 0; y < r.height; y++) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        if (!before) {
            for (int x = 0; x < r.width; x++)
                if (row[x] == value)
                    length++;
                else
                    next_run(row[x], false);
            continue;
        }
        uint32_t* was = before + static_cast<size_t>(r.y + y) * w.width + r.x;
        const uint8_t* old_row = old ? old + static_cast<size_t>(y) * stride : nullptr;
        for (int x = 0; x < r.width; x++) {
            // Eight pixels at a time along a run of unchanged pixels.
            if (old_row && kept && value >= 0) {
                uint64_t same_value = 0x0101010101010101u * static_cast<uint8_t>(value);
                for (uint64_t a, b; x + 8 <= r.width; x += 8, length += 8) {
                    std::memcpy(&a, row + x, 8);
                    std::memcpy(&b, old_row + x, 8);
                    if (a != same_value || b != same_value)
                        break;
                }
                if (x == r.width)
                    break;
            }
            bool k = true;
            if (!old_row || row[x] != old_row[x]) {
                uint32_t c = palette[row[x]];
                k = c == was[x];
                was[x] = c;
            }
            if (row[x] == value && k == kept)
                length++;
            else
                next_run(row[x], k);
        }
    }
    w.run_list.push_back(run_of(static_cast<uint8_t>(value), kept, length));
    if (full) {
        error = "cannot write " + w.path + ": more colours than one table holds";
        return false;
    }
    return true;
}

// Chooses and encodes the rectangle r of a frame (see make_runs) into the
// held frame, with what it depends on noted for the finished file.
bool hold_frame(GifWriter& w, const Rect& r, const uint8_t* pixels, size_t stride, const uint32_t* palette,
                uint32_t* before, const uint8_t* old, bool adds, std::string& error)
{
    if (!make_runs(w, r, pixels, stride, palette, before, old, adds, error))
        return false;
    Picture p = {r, &w.run_list, palette, !before};
    return store_frame(w, w, p, &w.stored.emplace_back(), w.held, error);
}

// Writes the held frame, shown until end_cs, and notes where it lies. A
// delay longer than a GIF can hold goes on in frames that change nothing:
// one pixel as it is shown.
bool write_held(GifWriter& w, int64_t end_cs, std::string& error)
{
    int64_t delay = std::max<int64_t>(end_cs - w.held_start_cs, 1);
    for (;;) {
        set_delay(w.held, std::min(delay, MAX_DELAY_CS));
        GifWriter::Stored& at = w.stored[static_cast<size_t>(w.frames)];
        at.offset = w.bytes;
        at.size = static_cast<int64_t>(w.held.size());
        write_bytes(w, w.held.data(), w.held.size());
        w.frames++;
        if (w.write_error) {
            error = write_failure(w);
            return false;
        }
        if (delay <= MAX_DELAY_CS)
            break;
        delay -= MAX_DELAY_CS;
        if (!hold_frame(w, {0, 0, 1, 1}, w.canvas.data(), 1, w.canvas_palette, w.shown.data(), nullptr, true, error))
            return false;
    }
    w.held.clear();
    return true;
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
    w.shown.assign(w.canvas.size(), 0);
    w.global_colours.clear();
    w.global_index.clear();
    w.stored.clear();
    w.held.clear();
    w.started = false;
    w.write_error = 0;
    w.last_form = 0;
    w.frames = 0;
    w.bytes = 0;
    w.whole_bytes = w.whole_frames = 0;
    return true;
}

bool gif_add_frame(GifWriter& w, const uint8_t* pixels, const uint8_t dac[GIF_COLOURS][3], int64_t start_cs,
                   std::string& error)
{
    uint32_t palette[GIF_COLOURS];
    for (int i = 0; i < GIF_COLOURS; i++)
        palette[i] = uint32_t{widen_dac_component(dac[i][0])} << 16 | uint32_t{widen_dac_component(dac[i][1])} << 8 |
                     widen_dac_component(dac[i][2]);
    size_t size = w.canvas.size();
    auto width = static_cast<size_t>(w.width);

    if (!w.started) {
        // The first writing's header holds a table of 256 colours, filled in
        // with the global colours when the file is kept as it is.
        std::memcpy(w.first_palette, palette, sizeof palette);
        ColourTable header;
        make_table(palette, GIF_COLOURS, header);
        if (!write_header(w, &header.map) || !mark_whole(w)) {
            error = write_failure(w);
            return false;
        }
        w.started = true;
        if (!hold_frame(w, {0, 0, w.width, w.height}, pixels, width, palette, nullptr, nullptr, true, error))
            return false;
        std::memcpy(w.canvas.data(), pixels, size);
        std::memcpy(w.canvas_palette, palette, sizeof palette);
        for (size_t i = 0; i < size; i++)
            w.shown[i] = palette[pixels[i]];
        w.held_start_cs = start_cs;
        return true;
    }

    // The rectangle around every pixel whose colour changes. A frame whose
    // indices and palette are those before only lengthens the one before.
    bool palette_changed = std::memcmp(palette, w.canvas_palette, sizeof palette) != 0;
    bool indices_changed = false;
    int left = w.width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < w.height; y++) {
        const uint8_t* row = pixels + y * width;
        const uint8_t* old = w.canvas.data() + y * width;
        if (std::memcmp(row, old, width) == 0) {
            if (!palette_changed)
                continue;
        } else {
            indices_changed = true;
        }
        const uint32_t* was = w.shown.data() + y * width;
        int first = 0;
        while (first < w.width && palette[row[first]] == was[first])
            first++;
        if (first == w.width)
            continue;
        int last = w.width - 1;
        while (palette[row[last]] == was[last])
            last--;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    if (!indices_changed && !palette_changed)
        return true;  // the same frame: the one before is shown longer
    Rect r = {left, top, right - left + 1, bottom - top + 1};
    if (right < 0)
        r = {0, 0, 1, 1};  // nothing that shows changed: kept all the same
    if (!write_held(w, start_cs, error))
        return false;
    if (!mark_whole(w)) {
        error = write_failure(w);
        return false;
    }
    bool adds = std::memcmp(palette, w.first_palette, sizeof palette) == 0;
    size_t corner = r.y * width + r.x;
    if (!hold_frame(w, r, pixels + corner, width, palette, w.shown.data(),
                    palette_changed ? nullptr : w.canvas.data() + corner, adds, error))
        return false;
    w.held_start_cs = start_cs;
    std::memcpy(w.canvas.data(), pixels, size);
    std::memcpy(w.canvas_palette, palette, sizeof palette);
    return true;
}

namespace {

// A colour as one number, 0xRRGGBB.
uint32_t rgb_of(const GifColorType& c) { return uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue; }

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

// Copies size bytes at offset of the file from into out.
bool copy_bytes(FILE* from, int64_t offset, int64_t size, GifWriter& out, std::vector<uint8_t>& buffer)
{
    constexpr int64_t CHUNK = 1 << 16;
    if (fseeko(from, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    while (size > 0) {
        auto n = static_cast<size_t>(std::min(size, CHUNK));
        buffer.resize(n);
        if (std::fread(buffer.data(), 1, n, from) != n)
            return false;
        write_bytes(out, buffer.data(), n);
        if (out.write_error)
            return true;  // the caller reports it
        size -= static_cast<int64_t>(n);
    }
    return true;
}

// Writes the frames of the first writing at from into out under a header
// with the global table as it ended. A frame whose form was chosen for a
// global table of fewer bits, or which had to have a table of its own for
// a colour that the global table came to hold, is chosen again from its
// colours as read back; the others are copied as they are.
bool write_final(GifWriter& w, GifWriter& out, std::string& error)
{
    ColourTable global;
    make_table(w.global_colours.data(), w.global_colours.size(), global);
    if (!write_header(out, &global.map)) {
        error = write_failure(out);
        return false;
    }
    std::vector<bool> again(w.stored.size());
    size_t last_again = 0, count_again = 0;
    for (size_t i = 0; i < w.stored.size(); i++) {
        const GifWriter::Stored& s = w.stored[i];
        // A frame drawn with a table of its own for a colour that the
        // global table came to hold is chosen again.
        again[i] = s.own_only && std::all_of(s.colours.begin(), s.colours.end(),
                                             [&](uint32_t c) { return w.global_index.count(c) > 0; });
        if (again[i]) {
            last_again = i;
            count_again++;
        }
    }
    std::string why;
    auto unreadable = [&] {
        error = "cannot read back " + out.path + ": " + why;
        return false;
    };
    FILE* from = std::fopen(w.partial_path.c_str(), "rb");
    if (!from) {
        why = std::strerror(errno);
        return unreadable();
    }
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{from};
    std::vector<uint8_t> buffer, best;
    size_t i = 0;
    if (count_again > 0) {
        // Up to the last frame chosen again, each is read back to keep the
        // picture before the next.
        FrameReader reader;
        if (!reader.open(w.partial_path, why))
            return unreadable();
        std::vector<uint32_t> shown(static_cast<size_t>(w.width) * w.height), drawn;
        GifFrame f;
        for (; i <= last_again; i++) {
            if (!reader.next(f, why))
                return why.empty() ? (why = "a frame is missing", unreadable()) : unreadable();
            // The colours the frame leaves in its rectangle.
            const Rect& d = f.d;
            drawn.resize(static_cast<size_t>(d.width) * d.height);
            for (int y = 0; y < d.height; y++)
                for (int x = 0; x < d.width; x++) {
                    int v = f.raster[static_cast<size_t>(y) * d.width + x];
                    uint32_t& c = drawn[static_cast<size_t>(y) * d.width + x];
                    if (v == f.transparent)
                        c = shown[static_cast<size_t>(d.y + y) * w.width + d.x + x];
                    else if (f.local)
                        c = v < f.colour_count ? rgb_of(f.colours[v]) : 0;
                    else
                        c = static_cast<size_t>(v) < w.global_colours.size() ? w.global_colours[v] : 0;
                }
            if (again[i]) {
                // Its colours as runs of indices of a palette of them.
                uint32_t palette[GIF_COLOURS] = {};
                int count = 0, at = -1;
                bool kept = false;
                uint64_t length = 0;
                w.run_list.clear();
                for (int y = 0; y < d.height; y++)
                    for (int x = 0; x < d.width; x++) {
                        uint32_t c = drawn[static_cast<size_t>(y) * d.width + x];
                        bool k = i > 0 && c == shown[static_cast<size_t>(d.y + y) * w.width + d.x + x];
                        if (at >= 0 && c == palette[at] && k == kept) {
                            length++;
                            continue;
                        }
                        if (length)
                            w.run_list.push_back(run_of(static_cast<uint8_t>(at), kept, length));
                        at = static_cast<int>(std::find(palette, palette + count, c) - palette);
                        if (at == count) {
                            if (count == GIF_COLOURS) {
                                why = "a frame of more colours than one table holds";
                                return unreadable();
                            }
                            palette[count++] = c;
                        }
                        kept = k;
                        length = 1;
                    }
                w.run_list.push_back(run_of(static_cast<uint8_t>(at), kept, length));
                Picture p = {d, &w.run_list, palette, i == 0};
                if (!store_frame(w, out, p, nullptr, best, error))
                    return false;
                set_delay(best, f.delay);
                write_bytes(out, best.data(), best.size());
            } else if (!copy_bytes(from, w.stored[i].offset, w.stored[i].size, out, buffer)) {
                why = "the file is shorter than written";
                return unreadable();
            }
            out.frames++;
            if (out.write_error) {
                error = write_failure(out);
                return false;
            }
            for (int y = 0; y < d.height; y++)
                std::copy_n(drawn.data() + static_cast<size_t>(y) * d.width, d.width,
                            shown.data() + static_cast<size_t>(d.y + y) * w.width + d.x);
        }
    }
    // The rest of the first writing as it is.
    if (i < w.stored.size()) {
        int64_t offset = w.stored[i].offset;
        const GifWriter::Stored& end = w.stored.back();
        if (!copy_bytes(from, offset, end.offset + end.size - offset, out, buffer)) {
            why = "the file is shorter than written";
            return unreadable();
        }
        out.frames += static_cast<int64_t>(w.stored.size() - i);
    }
    if (out.write_error) {
        error = write_failure(out);
        return false;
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
    bool ok = write_held(w, end_cs, error);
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
        if (w.write_error || error.empty())
            error = write_failure(w);
        gif_abandon(w);
        return false;
    }
    // The frames again, under the header of the global table as it ended.
    GifWriter out;
    if (!gif_open(out, w.path, w.width, w.height, error) || !write_final(w, out, error)) {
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
    // The header's table of 256 entries takes the global colours, which the
    // frames written index.
    ColourTable global;
    make_table(w.global_colours.data(), w.global_colours.size(), global);
    uint8_t table[GIF_COLOURS * 3] = {};
    for (size_t i = 0; i < w.global_colours.size(); i++) {
        table[i * 3] = global.entries[i].Red;
        table[i * 3 + 1] = global.entries[i].Green;
        table[i * 3 + 2] = global.entries[i].Blue;
    }
    static const char TRAILER = ';';
    bool ok = fd >= 0 && pwrite(fd, table, sizeof table, GLOBAL_TABLE_OFFSET) == static_cast<ssize_t>(sizeof table) &&
              ftruncate(fd, w.whole_bytes) == 0 && pwrite(fd, &TRAILER, 1, w.whole_bytes) == 1 && fsync(fd) == 0;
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
