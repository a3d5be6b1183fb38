// The terminal host's two faces to the terminal: decoding whatever bytes it
// sends (keys, escape sequences, mouse reports, status answers), and the
// escape sequences it writes for a picture or the text screen of any size.
//
// Input, all little-endian:
//   columns, rows     uint16 each: the terminal, 1..MAX_SIDE cells
//   flags             uint8: bit 0 256 colours, bits 1-2 the pixel aspect
//   cut               uint8: the byte stream is also decoded in pieces of
//                     1 + cut % 17 bytes
//   answers           uint8: how many status answers go into the quiet stream
//   cursor row, column uint8 each, for the text screen
//   the rest          the bytes the terminal sends, and (repeated) display
//                     memory, the DAC and the text screen's cells
//
// Rules: the decoder gives the same events however its input is cut up,
// only events that exist (keys 0..255, known scan codes, the four arrows,
// status answers 0 and 3, characters beyond ASCII), holds at most a
// sequence's worth of bytes, and reads a stream without ESC as one key per
// byte of ASCII and characters of the bytes beyond, and every status
// answer put in between them. What the host writes is only its own sequences, blanks,
// half blocks and printable text (no control byte, C0 or C1, and valid
// UTF-8); it never moves or writes past the terminal's edges; the cells it
// writes show the canvas, after a first draw and after a change; a draw of
// nothing new writes nothing; the canvas is never larger than the picture.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "hosts/common/dos_keys.h"
#include "hosts/terminal/input.h"
#include "hosts/terminal/picture.h"
#include "hosts/terminal/screen.h"
#include "platform/pc_host.h"

namespace {

constexpr int MAX_SIDE = 400;  // past the widest picture, 320 columns
constexpr size_t MOST_PENDING = 65;  // a sequence's worth, then the decoder drops it
constexpr int MOST_PIECE = 17;
constexpr uint8_t ESC = 0x1B;
constexpr uint32_t UNSET = 0xFFFFFFFF;
const double PIXEL_ASPECTS[] = {1.0, 0.5, 0.8, 2.0};
const std::string HALF_BLOCK = "\xE2\x96\x80";
const std::string STATUS_ANSWER = "\x1B[0n";
// Scan codes the decoder may give for keys without a character.
const int KNOWN_SCANS[] = {0x03, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F,
                           0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,
                           0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x47, 0x49, 0x4F, 0x51,
                           0x52, 0x53, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82, 0x83,
                           0x85, 0x86};
// The F-keys and the cursor keys, whose codes with Shift, Ctrl or Alt the
// decoder gives too (xterm's modifier parameter).
const ScanCodes MODIFIED_KEYS[] = {SCANS_F1,   SCANS_F2,   SCANS_F3,      SCANS_F4,   SCANS_F5,    SCANS_F6,
                                   SCANS_F7,   SCANS_F8,   SCANS_F9,      SCANS_F10,  SCANS_F11,   SCANS_F12,
                                   SCANS_HOME, SCANS_UP,   SCANS_PAGE_UP, SCANS_LEFT, SCANS_RIGHT, SCANS_END,
                                   SCANS_DOWN, SCANS_PAGE_DOWN, SCANS_INSERT, SCANS_DELETE};

bool known_scan(int code)
{
    if (std::find(std::begin(KNOWN_SCANS), std::end(KNOWN_SCANS), code) != std::end(KNOWN_SCANS))
        return true;
    return std::any_of(std::begin(MODIFIED_KEYS), std::end(MODIFIED_KEYS), [code](const ScanCodes& k) {
        return code == k.plain || code == k.shift || code == k.ctrl || code == k.alt;
    });
}

// The pictures and the text screen drawn; rebuilt for every input.
uint8_t display[GRAPHICS_WIDTH * GRAPHICS_HEIGHT];
uint8_t dac[DAC_ENTRIES][3];
TextScreen text_screen;

bool same_events(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].kind != b[i].kind || a[i].code != b[i].code || a[i].x != b[i].x || a[i].y != b[i].y ||
            a[i].text != b[i].text)
            return false;
    return true;
}

bool event_exists(const InputEvent& e)
{
    switch (e.kind) {
    case InputKind::key:
        return e.code >= 0 && e.code <= 255;
    case InputKind::extended_key:
        return known_scan(e.code);
    case InputKind::arrow:
        return e.code == SCAN_UP || e.code == SCAN_DOWN || e.code == SCAN_LEFT || e.code == SCAN_RIGHT;
    case InputKind::mouse:
        return true;
    case InputKind::status_report:
        return e.code == 0 || e.code == 3;
    case InputKind::wheel:
        return e.code == 1 || e.code == -1;
    case InputKind::position_report:
        return e.code >= 0 && e.x >= 0;
    case InputKind::text:
        // One character beyond ASCII: its bytes, none of them ASCII.
        return !e.text.empty() && e.text.size() <= 4 &&
               std::all_of(e.text.begin(), e.text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    }
    return false;
}

std::vector<InputEvent> decode_in_pieces(const std::string& bytes, size_t piece)
{
    InputDecoder decoder;
    std::vector<InputEvent> events;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        decode_input(decoder, bytes.data() + at, std::min(piece, bytes.size() - at), events);
        fuzz::require(decoder.pending.size() <= MOST_PENDING, "the decoder holds at most a sequence's worth of bytes");
    }
    decode_timeout(decoder, events);
    fuzz::require(!decoder_waiting(decoder), "nothing waits once the time is up");
    return events;
}

void check_decoding(const std::string& bytes, size_t piece, int answers)
{
    std::vector<InputEvent> whole = decode_in_pieces(bytes, bytes.size() + 1);
    fuzz::require(same_events(whole, decode_in_pieces(bytes, piece)), "the same events however the input is cut");
    for (const InputEvent& e : whole)
        fuzz::require(event_exists(e), "every event is a key, scan code, arrow, report, answer or character that exists");

    // Without ESC: a key per byte of ASCII, and a character for the bytes
    // beyond it; with status answers put in between them: those too.
    std::string quiet;
    for (char c : bytes)
        if (static_cast<uint8_t>(c) != ESC)
            quiet += c;
    std::vector<InputEvent> keys = decode_in_pieces(quiet, piece);
    std::vector<size_t> starts;  // where in the quiet stream each event starts
    size_t at = 0;
    for (const InputEvent& e : keys) {
        fuzz::require(at < quiet.size(), "without ESC every event is bytes of the stream");
        starts.push_back(at);
        if (e.kind == InputKind::text) {
            fuzz::require(quiet.compare(at, e.text.size(), e.text) == 0, "a character is the bytes it was sent as");
            at += e.text.size();
            continue;
        }
        auto b = static_cast<uint8_t>(quiet[at++]);
        bool is = b == 0 ? e.kind == InputKind::extended_key
                         : e.kind == InputKind::key && e.code == (b == 0x7F ? 8 : b == '\r' || b == '\n' ? 13 : b);
        fuzz::require(is, "a byte without ESC is the key it names");
    }
    fuzz::require(at == quiet.size(), "without ESC every byte is in an event");
    starts.push_back(quiet.size());
    std::vector<size_t> places;  // where in the quiet stream each answer goes
    for (int k = 0; k < answers; k++)
        places.push_back(starts[(k * 7919u) % starts.size()]);
    std::sort(places.begin(), places.end());
    std::string answered;
    for (size_t i = 0, k = 0; i <= quiet.size(); i++) {
        for (; k < places.size() && places[k] == i; k++)
            answered += STATUS_ANSWER;
        if (i < quiet.size())
            answered += quiet[i];
    }
    std::vector<InputEvent> with_answers = decode_in_pieces(answered, piece);
    fuzz::require(std::count_if(with_answers.begin(), with_answers.end(),
                                [](const InputEvent& e) { return e.kind == InputKind::status_report; }) == answers,
                  "every status answer is found, wherever it comes");
    fuzz::require(with_answers.size() == keys.size() + answers, "the answers take nothing from the keys around them");
}

// A character as up to four bytes of UTF-8 in one number.
uint32_t packed(const char* bytes, size_t length)
{
    uint32_t value = 0;
    for (size_t i = 0; i < length; i++)
        value = value << 8 | static_cast<uint8_t>(bytes[i]);
    return value;
}
const uint32_t BLANK = ' ';
const uint32_t HALF_BLOCK_CHARACTER = packed(HALF_BLOCK.data(), HALF_BLOCK.size());

// The terminal as the host's output leaves it, and the first rule the
// output broke. Every move and write is checked against the whole
// terminal; characters and colours are kept for the rows and columns of a
// window of it, which is all that is looked at.
class ModelTerminal {
public:
    struct Cell {
        uint32_t ch, fg, bg;
    };
    ModelTerminal(int columns, int rows, int window_top, int window_left, int window_rows, int window_columns)
        : columns_(columns), rows_(rows), top_(window_top), left_(window_left), window_rows_(window_rows),
          window_columns_(window_columns), cells_(static_cast<size_t>(window_rows) * window_columns, Cell{BLANK, UNSET, UNSET})
    {
    }
    const Cell& at(int row, int column) const
    {
        return cells_[static_cast<size_t>(row - top_) * window_columns_ + (column - left_)];
    }

    // Plays the output; "" when every rule held.
    FUZZ_UNTRACED std::string play(const std::string& out)
    {
        for (size_t i = 0; i < out.size();) {
            auto b = static_cast<uint8_t>(out[i]);
            if (b == ESC) {
                size_t end = i + 2;
                while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';' || out[end] == '?'))
                    end++;
                if (i + 1 >= out.size() || out[i + 1] != '[' || end >= out.size())
                    return "an escape that is not a complete CSI sequence";
                if (const char* fault = sequence(out.data() + i + 2, end - i - 2, out[end]))
                    return fault;
                i = end + 1;
                continue;
            }
            size_t length = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
            if (length == 0 || i + length > out.size())
                return "a byte that starts no character";
            for (size_t k = 1; k < length; k++)
                if ((static_cast<uint8_t>(out[i + k]) & 0xC0) != 0x80)
                    return "a character cut short";
            if (b < 0x20 || b == 0x7F)
                return "a control byte written raw";
            if (length == 2 && b == 0xC2 && static_cast<uint8_t>(out[i + 1]) < 0xA0)
                return "a C1 control written as UTF-8";
            if (row_ >= rows_ || column_ >= columns_)
                return "a character written past the terminal's edge";
            if (Cell* cell = in_window(row_, column_))
                *cell = {packed(out.data() + i, length), fg_, bg_};
            column_++;  // no wrapping: the next one past the edge is a fault
            i += length;
        }
        return "";
    }

private:
    Cell* in_window(int row, int column)
    {
        if (row < top_ || row >= top_ + window_rows_ || column < left_ || column >= left_ + window_columns_)
            return nullptr;
        return &cells_[static_cast<size_t>(row - top_) * window_columns_ + (column - left_)];
    }

    FUZZ_UNTRACED const char* sequence(const char* params, size_t length, char final)
    {
        constexpr int MOST_PARAMETERS = 12;  // both colours in 24 bits take 10
        long p[MOST_PARAMETERS] = {0};
        int count = 1;
        bool question = length > 0 && params[0] == '?';
        for (size_t i = question ? 1 : 0; i < length; i++) {
            char c = params[i];
            if (c == '?')
                return "a stray '?' in a sequence";
            if (c == ';') {
                if (count == MOST_PARAMETERS)
                    return "more parameters than the host writes";
                p[count++] = 0;
            } else if (p[count - 1] < 1000000) {
                p[count - 1] = p[count - 1] * 10 + (c - '0');
            }
        }
        switch (final) {
        case 'H':
            if (count != 2 || p[0] < 1 || p[0] > rows_ || p[1] < 1 || p[1] > columns_)
                return "a cursor move off the terminal";
            row_ = static_cast<int>(p[0]) - 1;
            column_ = static_cast<int>(p[1]) - 1;
            return nullptr;
        case 'C':
            column_ += static_cast<int>(std::max(p[0], 1L));
            return column_ < columns_ ? nullptr : "a cursor move past the right edge";
        case 'J':
            for (Cell& c : cells_)
                c = {BLANK, UNSET, bg_};
            return nullptr;
        case 'K':
            for (int c = column_; c < columns_; c++)
                if (Cell* cell = in_window(row_, c))
                    *cell = {BLANK, UNSET, bg_};
            return nullptr;
        case 'h':
        case 'l':
            return question && count == 1 && p[0] == 25 ? nullptr : "a mode the host does not set";
        case 'm':
            if (question)
                return "a colour the host does not use";
            for (int i = 0; i < count; i++) {
                if (p[i] == 0) {
                    fg_ = bg_ = UNSET;
                } else if ((p[i] == 38 || p[i] == 48) && i + 2 < count && p[i + 1] == 5) {
                    (p[i] == 38 ? fg_ : bg_) = static_cast<uint32_t>(p[i + 2]);
                    i += 2;
                } else if ((p[i] == 38 || p[i] == 48) && i + 4 < count && p[i + 1] == 2) {
                    (p[i] == 38 ? fg_ : bg_) = static_cast<uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
                    i += 4;
                } else {
                    return "a colour the host does not use";
                }
            }
            return nullptr;
        default:
            return "a sequence the host does not write";
        }
    }

    int columns_, rows_;
    int top_, left_, window_rows_, window_columns_;
    std::vector<Cell> cells_;
    int row_ = 0, column_ = 0;
    uint32_t fg_ = UNSET, bg_ = UNSET;
};

// The upper and lower pixel a cell shows.
uint32_t shown_upper(const ModelTerminal::Cell& c) { return c.ch == HALF_BLOCK_CHARACTER ? c.fg : c.bg; }

FUZZ_UNTRACED void check_shows(const ModelTerminal& terminal, const Canvas& canvas, const char* when)
{
    for (int r = 0; r < canvas.rows; r++)
        for (int c = 0; c < canvas.columns; c++) {
            const ModelTerminal::Cell& cell = terminal.at(canvas.top + r, canvas.left + c);
            uint32_t upper = canvas.pixels[static_cast<size_t>(2 * r) * canvas.columns + c];
            uint32_t lower = canvas.pixels[static_cast<size_t>(2 * r + 1) * canvas.columns + c];
            fuzz::require((cell.ch == BLANK || cell.ch == HALF_BLOCK_CHARACTER) && shown_upper(cell) == upper &&
                              cell.bg == lower,
                          when);
        }
}

void check_picture(int columns, int rows, ColourDepth depth, double aspect, fuzz::ByteReader& in)
{
    PictureLayout layout = fit_picture(columns, rows, aspect);
    fuzz::require(layout.left >= 0 && layout.top >= 0 && layout.left + layout.width <= columns &&
                      layout.top + layout.height <= 2 * rows,
                  "the picture lies within the terminal");
    fuzz::require(layout.width <= GRAPHICS_WIDTH, "the picture is no wider than the screen");
    std::vector<uint32_t> scaled;
    scale_picture(display, dac, box_axis(GRAPHICS_WIDTH, layout.width), box_axis(GRAPHICS_HEIGHT, layout.height), scaled);
    Canvas wanted, shown;
    compose_canvas(layout, scaled, depth, wanted);
    fuzz::require(wanted.columns <= GRAPHICS_WIDTH && wanted.rows <= GRAPHICS_WIDTH,
                  "the canvas is sized by the picture, not the terminal");

    ModelTerminal terminal(columns, rows, wanted.top, wanted.left, wanted.rows, wanted.columns);
    std::string out;
    draw_changed_cells(wanted, depth, shown, out);
    fuzz::require(terminal.play(out), "the first picture");
    check_shows(terminal, wanted, "the first picture shows the canvas");
    out.clear();
    draw_changed_cells(wanted, depth, shown, out);
    fuzz::require(out.empty(), "an unchanged picture writes nothing");

    // A few pixels change, as from one frame to the next.
    for (int k = 0, n = in.u8() % 32; k < n && !wanted.pixels.empty(); k++)
        wanted.pixels[in.u16() % wanted.pixels.size()] = depth == ColourDepth::true_colour ? static_cast<uint32_t>(in.i32()) & 0xFFFFFF : in.u8();
    draw_changed_cells(wanted, depth, shown, out);
    fuzz::require(terminal.play(out), "the changed picture");
    check_shows(terminal, wanted, "the changed picture shows the canvas");
}

void check_text(int columns, int rows, int cursor_row, int cursor_column)
{
    text_screen.cursor_row = cursor_row;
    text_screen.cursor_column = cursor_column;
    ModelTerminal terminal(columns, rows, 0, 0, std::min(rows, TEXT_ROWS), std::min(columns, TEXT_COLUMNS));
    TextShown shown;
    std::string out;
    draw_text_screen(text_screen, columns, rows, shown, out);
    fuzz::require(terminal.play(out), "the text screen");
    std::string again;
    draw_text_screen(text_screen, columns, rows, shown, again);
    fuzz::require(terminal.play(again), "the text screen again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ByteReader in(data, size);
    int columns = 1 + in.u16() % MAX_SIDE, rows = 1 + in.u16() % MAX_SIDE;
    uint8_t flags = in.u8();
    size_t piece = 1 + in.u8() % MOST_PIECE;
    int answers = in.u8() % 8;
    int cursor_row = in.u8() % TEXT_ROWS, cursor_column = in.u8() % TEXT_COLUMNS;
    std::string bytes(reinterpret_cast<const char*>(in.rest()), in.left());

    check_decoding(bytes, piece, answers);

    // The same bytes, over and over, as display memory, the DAC and the text.
    for (size_t i = 0; i < sizeof display; i++)
        display[i] = bytes.empty() ? 0 : static_cast<uint8_t>(bytes[i % bytes.size()]);
    for (int i = 0; i < DAC_ENTRIES; i++)
        for (int c = 0; c < 3; c++)
            dac[i][c] = static_cast<uint8_t>(bytes.empty() ? 0 : bytes[(3 * i + c + 7) % bytes.size()]) & DAC_COMPONENT_MASK;
    for (int r = 0; r < TEXT_ROWS; r++)
        for (int c = 0; c < TEXT_COLUMNS; c++)
            text_screen.cells[r][c] = bytes.empty() ? ' ' : static_cast<uint8_t>(bytes[(r * TEXT_COLUMNS + c) % bytes.size()]);

    ColourDepth depth = flags & 1 ? ColourDepth::palette_256 : ColourDepth::true_colour;
    fuzz::ByteReader changes(data, size);
    check_picture(columns, rows, depth, PIXEL_ASPECTS[(flags >> 1) & 3], changes);
    check_text(columns, rows, cursor_row, cursor_column);
    return 0;
}
