// The terminal host: decoding the terminal's input, fitting and filtering
// the picture, the escape sequences it writes (read back by a small
// terminal of our own), and whole runs in tmux and on a bare pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "hosts/shared/png.h"
#include "hosts/terminal/input.h"
#include "hosts/terminal/picture.h"
#include "hosts/terminal/screen.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------- input

std::string describe(const std::vector<InputEvent>& events)
{
    // Turns events into one comparable line: a letter for the kind, its numbers and a space. Key
    // and status codes print in decimal, extended keys and arrows in two hex digits, so the arrow
    // a4D stays apart from an extended key x4D. No events give an empty string.
    std::string text;
    for (const InputEvent& e : events) {
        char item[48];
        switch (e.kind) {
        case InputKind::key:
            std::snprintf(item, sizeof item, "k%d ", e.code);
            break;
        case InputKind::extended_key:
            std::snprintf(item, sizeof item, "x%02X ", e.code);
            break;
        case InputKind::arrow:
            std::snprintf(item, sizeof item, "a%02X ", e.code);
            break;
        case InputKind::mouse:
            std::snprintf(item, sizeof item, "m%d,%d ", e.x, e.y);
            break;
        case InputKind::status_report:
            std::snprintf(item, sizeof item, "s%d ", e.code);
            break;
        }
        text += item;
    }
    return text;
}

// Decodes one chunk with a fresh decoder, so no case inherits half a sequence. Dots at the end
// mean that the decoder still holds bytes. decode_timeout is not called here, so a final ESC stays
// pending: of two ESC bytes the first gives k27 and the second the dots.
std::string decode_all(const std::string& bytes)
{
    InputDecoder decoder;
    std::vector<InputEvent> events;
    decode_input(decoder, bytes.data(), bytes.size(), events);
    return describe(events) + (decoder_waiting(decoder) ? "..." : "");
}

TEST(TerminalInput, KeysSequencesMouseReportsAndAnswers)
{
    struct Case {
        std::string bytes, events;
    };
    // The old mouse form carries each number as one byte plus 32: 0x2A and 0x25 are 42 - 32 = 10
    // and 37 - 32 = 5, the position the SGR report spells in digits. Some literals are split
    // because a hex escape swallows each hex digit after it, and the zero byte needs an explicit
    // length because a C string would end there.
    const Case cases[] = {
        {"a?", "k97 k63 "},
        {"\r\n", "k13 k13 "},                  // Enter, whichever the terminal sends
        {std::string("\x7f\x08", 2), "k8 k8 "},  // both backspaces
        {std::string("\0", 1), "x03 "},         // Ctrl+@ is a two-code key, not a lone 0
        {"\xc3\xa9", "k195 k169 "},             // UTF-8 passes as its bytes
        {"\x1b[A\x1b[B\x1b[C\x1b[D", "a48 a50 a4D a4B "},
        {"\x1bOA\x1bOD", "a48 a4B "},  // keypad application mode
        {"\x1b[1;5C", "a4D "},         // Ctrl+Right is still Right
        {"\x1b[3~\x1b[15~\x1b[24~\x1b[5~", "x53 x3F x86 x49 "},
        {"\x1bOP\x1b[[A\x1b[H\x1b[F\x1b[Z", "x3B x3B x47 x4F x0F "},
        {"\x1b[<35;10;5M\x1b[<0;3;4m", "m10,5 m3,4 "},
        {"\x1b[M\x23\x2a\x25", "m10,5 "},  // the old mouse encoding
        {"\x1b[0n\x1b[3n", "s0 s3 "},
        {"\x1bx\x1bQ\x1b" "1\x1b" "0", "x2D x10 x78 x81 "},  // Alt+x, Alt+Q, Alt+1, Alt+0
        {"\x1b?", ""},                                       // Alt+? has no DOS code
        {"\x1b\x1b", "k27 ..."},                             // the first ESC is the key
        {"\x1b\r", "k27 k13 "},
        {"\x1b[?1;2c\x1b[24;80R\x1b[99~", ""},  // answers and keys we never asked for
        {"\x1b[1\x01x", "k1 k120 "},            // a sequence cut by a control byte
        {"\x1b[<35;1", "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_all(c.bytes), c.events) << testing::PrintToString(c.bytes);
}

TEST(TerminalInput, SequencesSplitBetweenReadsAndTheLoneEscape)
{
    InputDecoder decoder;
    std::vector<InputEvent> events;
    // Joined, the parts are an SGR mouse report and a Right arrow, cut after ESC, inside a number
    // and before the final letter. The decoder has to carry its state from one call to the next to
    // get two whole events out of them.
    for (const char* part : {"\x1b", "[<35;1", "0;5", "M\x1b", "[", "C"})
        decode_input(decoder, part, std::strlen(part), events);
    EXPECT_EQ(describe(events), "m10,5 a4D ");
    EXPECT_FALSE(decoder_waiting(decoder));

    events.clear();
    // One ESC byte may be the key or the start of a sequence. The decoder can only wait, and the
    // caller has to tell it through decode_timeout that no more bytes came.
    decode_input(decoder, "\x1b", 1, events);
    EXPECT_TRUE(decoder_waiting(decoder));
    EXPECT_EQ(describe(events), "");
    decode_timeout(decoder, events);
    EXPECT_EQ(describe(events), "k27 ");  // nothing followed: the ESC key

    events.clear();
    decode_input(decoder, "\x1b[1;", 4, events);
    decode_timeout(decoder, events);
    // If the timeout left the decoder inside the sequence, z would be taken as part of it and not
    // as a key.
    decode_input(decoder, "z", 1, events);
    EXPECT_EQ(describe(events), "k122 ");  // an unfinished sequence is dropped, no more

    events.clear();
    // Only the last event is compared, so what an overlong sequence itself produces is left open;
    // the q behind it still has to arrive as key 113.
    std::string noise = "\x1b[" + std::string(100, '1') + "~q";
    decode_input(decoder, noise.data(), noise.size(), events);
    EXPECT_EQ(describe(events).substr(describe(events).size() - 5), "k113 ");
}

// -------------------------------------------------------------- picture

TEST(TerminalPicture, LargestCentredFourByThreePicture)
{
    struct Case {
        int columns, rows;
        double aspect;
        int left, top, width, height;
    };
    // A cell holds two pixels, one above the other, so 80 x 24 cells are 80 x 48 pixels. Height 48
    // allows a 4:3 picture 64 wide, and (80 - 64) / 2 = 8 columns stay free on the left. At aspect
    // 0.8 the same height allows 64 / 0.8 = 80. A terminal without any size still yields a picture
    // of 1 x 1.
    const Case cases[] = {
        {80, 24, 1.0, 8, 0, 64, 48},      // the classic terminal: height decides
        {120, 30, 1.0, 20, 0, 80, 60},
        {100, 40, 1.0, 0, 2, 100, 75},    // width decides; black bands above and below
        {400, 120, 1.0, 40, 0, 320, 240},  // larger than the picture: scaled up
        {80, 24, 0.8, 0, 0, 80, 48},      // narrower pixels: a wider picture fits
        {80, 24, 2.0, 24, 0, 32, 48},     // wider ones: a narrower picture
        {1, 1, 1.0, 0, 0, 1, 1},
        {0, 0, 1.0, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        PictureLayout l = fit_picture(c.columns, c.rows, c.aspect);
        EXPECT_EQ(std::vector<int>({l.left, l.top, l.width, l.height}),
                  std::vector<int>({c.left, c.top, c.width, c.height}))
            << c.columns << "x" << c.rows << " " << c.aspect;
    }
}

TEST(TerminalPicture, BoxWeightsCoverEverySourcePixelOnce)
{
    for (int length : {1, 7, 64, 199, 200, 240, 320, 321, 640}) {
        BoxAxis axis = box_axis(PICTURE_HEIGHT, length);
        // Adds up what each source pixel gives away over all output pixels. With 200 sources on
        // 100 pixels, each pixel takes two sources at weight 100, so its sum is 200 and each
        // source gives 100, the output length. Both sums being exact means that no brightness is
        // lost or counted twice.
        std::vector<int> per_source(PICTURE_HEIGHT, 0);
        for (const auto& pixel : axis.pixels) {
            int sum = 0;
            for (const BoxWeight& w : pixel) {
                sum += w.weight;
                per_source[w.source] += w.weight;
            }
            EXPECT_EQ(sum, PICTURE_HEIGHT) << length;
        }
        for (int s = 0; s < PICTURE_HEIGHT; s++)
            EXPECT_EQ(per_source[s], length) << length << " source " << s;
    }
}

// A DAC whose entry i is grey i / 4, and one entry of pure colour.
void grey_dac(uint8_t dac[256][3])
{
    // DAC components run from 0 to 63, so i / 4 spreads the 256 entries over the whole range and
    // entry 252 is full white. The red entry has to be set after this loop, which would otherwise
    // overwrite it.
    for (int i = 0; i < 256; i++)
        dac[i][0] = dac[i][1] = dac[i][2] = static_cast<uint8_t>(i / 4);
    dac[7][0] = 0x3F;
    dac[7][1] = 0;
    dac[7][2] = 0;
}

TEST(TerminalPicture, ScalingAveragesTheAreaEachPixelCovers)
{
    uint8_t dac[256][3];
    grey_dac(dac);
    std::vector<uint8_t> pixels(PICTURE_WIDTH * PICTURE_HEIGHT);
    for (int y = 0; y < PICTURE_HEIGHT; y++)
        for (int x = 0; x < PICTURE_WIDTH; x++)
            pixels[y * PICTURE_WIDTH + x] = x % 2 ? 252 : 0;  // alternate black and white columns
    pixels[0] = 7;                                            // one red pixel in the corner
    std::vector<uint32_t> out;

    // Both axes are halved, so out[1] averages source columns 2 and 3 of rows 0 and 1, clear of
    // the red corner that out[0] includes.
    scale_picture(pixels.data(), dac, box_axis(PICTURE_WIDTH, 160), box_axis(PICTURE_HEIGHT, 100), out);
    ASSERT_EQ(out.size(), 160u * 100u);
    EXPECT_EQ(out[1], 0x808080u);  // half white (255 widened), half black: 127.5 rounds up
    EXPECT_EQ(out[0], 0xBF8080u);  // red, white / black, white: 765 / 4 = 191.25, 510 / 4 = 127.5
    EXPECT_EQ(out[160 * 99 + 159], 0x808080u);

    // Only the width doubles here: out[2] and out[3] both come from source pixel 1, which is
    // white, and out[4] from the black pixel 2.
    scale_picture(pixels.data(), dac, box_axis(PICTURE_WIDTH, 640), box_axis(PICTURE_HEIGHT, 200), out);
    EXPECT_EQ(out[2], 0xFFFFFFu);  // scaled up: each source pixel twice
    EXPECT_EQ(out[3], 0xFFFFFFu);
    EXPECT_EQ(out[4], 0x000000u);

    scale_picture(pixels.data(), dac, box_axis(PICTURE_WIDTH, 1), box_axis(PICTURE_HEIGHT, 1), out);
    ASSERT_EQ(out.size(), 1u);
    // One pixel averages all 64000 sources. Half are white, and the red corner, in place of a
    // black pixel, adds one more 255 to the red channel: 8160255 / 64000 = 127.504, so 128.
    EXPECT_EQ(out[0] >> 16, static_cast<uint32_t>(std::lround((255.0 * 32000 + 255) / 64000)));
}

TEST(TerminalPicture, NearestColourOfThe256Palette)
{
    struct Case {
        uint32_t rgb;
        int entry;
    };
    // Entries from 16 form a colour cube with the levels 0, 95, 135, 175, 215 and 255, entries
    // from 232 a grey ramp. 0x5F87AF has levels 1, 2 and 3, hence 16 + 36 + 2 * 6 + 3 = 67. For
    // 0x3B0000 the squared distance to cube red 95 is 36 * 36 = 1296, while the nearest grey, 18,
    // is at 41 * 41 + 2 * 18 * 18 = 2329. Black and white go to the cube and not to the first
    // sixteen entries, which terminals may redefine.
    const Case cases[] = {
        {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196}, {0x5F87AF, 67},
        {0x808080, 244}, {0x080808, 232}, {0xEEEEEE, 255}, {0x3B0000, 52},  // dark red: cube, not grey
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearest_256_colour(c.rgb), c.entry) << std::hex << c.rgb;
}

// ------------------------------------------- a small terminal of our own

// Understands what the host writes: cursor moves, colours, erasing, the
// blank and the half block, and UTF-8 text.
struct MiniTerminal {
    // Bit 40 lies above any 24-bit colour or palette number, so a cell never coloured stays
    // distinct from black, which is 0.
    static constexpr uint64_t DEFAULT = 1ull << 40;
    int columns, rows;
    int row = 0, column = 0;
    uint64_t foreground = DEFAULT, background = DEFAULT;
    bool cursor_shown = true;
    // Cell (r, c) sits at r * columns + c, in this vector and in both colour vectors.
    std::vector<std::string> chars;
    std::vector<uint64_t> fg, bg;

    MiniTerminal(int c, int r) : columns(c), rows(r), chars(c * r, " "), fg(c * r, DEFAULT), bg(c * r, DEFAULT) {}

    // Stores one character with the current colours and steps right. After the last column the
    // cursor rests one past the edge, so the host has to move it before writing again. A failed
    // ASSERT leaves only this function; feed goes on with the next character.
    void put(const std::string& ch)
    {
        ASSERT_LT(row, rows);
        ASSERT_LT(column, columns) << "wrote past the right edge";
        chars[row * columns + column] = ch;
        fg[row * columns + column] = foreground;
        bg[row * columns + column] = background;
        if (column < columns - 1)
            column++;
        else
            column = columns;  // no wrap: a further write is an error
    }

    // Applies one list of colour parameters. 38 picks the foreground and 48 the background; a 2
    // after it takes three more numbers, a 5 takes one, and i skips over them. True colours are
    // stored packed as 0xRRGGBB and palette colours as their plain number. A list that ends too
    // early makes at() throw, and a parameter not known here is recorded as a failure.
    void colours(const std::vector<int>& p)
    {
        for (size_t i = 0; i < p.size(); i++) {
            if (p[i] == 0)
                foreground = background = DEFAULT;
            else if ((p[i] == 38 || p[i] == 48) && p.at(i + 1) == 2) {
                uint64_t c = static_cast<uint64_t>(p.at(i + 2)) << 16 | p.at(i + 3) << 8 | p.at(i + 4);
                (p[i] == 38 ? foreground : background) = c;
                i += 4;
            } else if ((p[i] == 38 || p[i] == 48) && p.at(i + 1) == 5) {
                (p[i] == 38 ? foreground : background) = static_cast<uint64_t>(p.at(i + 2));
                i += 2;
            } else {
                ADD_FAILURE() << "colour parameter " << p[i];
            }
        }
    }

    void feed(const std::string& out)
    {
        for (size_t i = 0; i < out.size();) {
            if (out[i] == '\x1b') {
                ASSERT_EQ(out.at(i + 1), '[');
                // A sequence runs up to its final letter. Letters searched for here but not
                // handled below, such as A or n, reach the default case and count as a failure.
                size_t end = out.find_first_of("ABCDHJKhlmn", i + 2);
                ASSERT_NE(end, std::string::npos);
                std::string params = out.substr(i + 2, end - i - 2);
                std::vector<int> p;
                bool question = !params.empty() && params[0] == '?';
                std::string digits = question ? params.substr(1) : params;
                // Splits the numbers at the semicolons, with an empty one as 0. The <= lets an
                // empty list pass once, so p has at least one entry and p[0] below is valid: ESC [
                // H gives a single 0.
                for (size_t at = 0; at <= digits.size();) {
                    size_t semi = digits.find(';', at);
                    if (semi == std::string::npos)
                        semi = digits.size();
                    p.push_back(semi > at ? std::stoi(digits.substr(at, semi - at)) : 0);
                    at = semi + 1;
                }
                switch (out[end]) {
                case 'H':
                    // Terminal positions count from 1, and a zero or absent number also means 1,
                    // so both end up as index 0.
                    row = std::max(p[0], 1) - 1;
                    column = (p.size() > 1 ? std::max(p[1], 1) : 1) - 1;
                    break;
                case 'C':
                    // The move is not limited to the width. One that goes too far shows up when
                    // the next put finds the column past the edge.
                    column += std::max(p[0], 1);
                    break;
                case 'm':
                    colours(p);
                    break;
                case 'K':
                    // Erasing fills the rest of the row with the current background. The
                    // foreground is left as it is, because a blank does not show it.
                    for (int c = column; c < columns; c++) {
                        chars[row * columns + c] = " ";
                        bg[row * columns + c] = background;
                    }
                    break;
                case 'J':
                    EXPECT_EQ(p[0], 2);
                    std::fill(chars.begin(), chars.end(), " ");
                    std::fill(bg.begin(), bg.end(), background);
                    break;
                case 'h':
                case 'l':
                    EXPECT_TRUE(question);
                    // Of the private modes only 25, the cursor's visibility, is tracked; the
                    // others are accepted without effect.
                    if (p[0] == 25)
                        cursor_shown = out[end] == 'h';
                    break;
                default:
                    ADD_FAILURE() << "unexpected sequence " << out.substr(i, end - i + 1);
                }
                i = end + 1;
                continue;
            }
            auto b = static_cast<uint8_t>(out[i]);
            // A newline is a control byte too, so the host has to place each row with cursor
            // moves.
            ASSERT_GE(b, 0x20) << "control byte in the output";
            // The lead byte gives the length of a UTF-8 character. The half block starts with
            // 0xE2, which lies between 0xE0 and 0xEF, so its three bytes go into one cell.
            size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            put(out.substr(i, length));
            i += length;
        }
    }

    // The half block paints its upper half in the foreground colour and leaves the lower half to
    // the background, while a blank shows the background in both. That is why only the upper pixel
    // depends on the character.
    uint64_t upper(int r, int c) const { return chars[r * columns + c] == "\xE2\x96\x80" ? fg[r * columns + c] : bg[r * columns + c]; }
    uint64_t lower(int r, int c) const { return bg[r * columns + c]; }
    std::string line(int r) const
    {
        std::string text;
        for (int c = 0; c < columns; c++)
            text += chars[r * columns + c];
        // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is
        // empty.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
};

// Compares the terminal with the canvas pixel by pixel: cell row r shows canvas rows 2r and 2r +
// 1. The first wrong colour ends the check, since one bad cursor move can displace everything
// after it.
void expect_shows(const MiniTerminal& t, const Canvas& canvas)
{
    for (int r = 0; r < canvas.rows; r++)
        for (int c = 0; c < canvas.columns; c++) {
            ASSERT_EQ(t.upper(r, c), canvas.pixels[(2 * r) * canvas.columns + c]) << r << "," << c;
            ASSERT_EQ(t.lower(r, c), canvas.pixels[(2 * r + 1) * canvas.columns + c]) << r << "," << c;
            std::string ch = t.chars[r * t.columns + c];
            EXPECT_TRUE(ch == " " || ch == "\xE2\x96\x80") << ch;
        }
}

TEST(TerminalScreen, OnlyChangedCellsAreWrittenAndTheyShowTheCanvas)
{
    // The fixed seed gives the same frames in each run, so a failing frame number can be
    // reproduced.
    std::mt19937 random(5);
    const uint32_t few_colours[] = {0x000000, 0xFF0000, 0x00FF00, 0x123456};
    for (ColourDepth depth : {ColourDepth::true_colour, ColourDepth::palette_256}) {
        Canvas wanted, shown;
        wanted.columns = 13;
        wanted.rows = 5;
        wanted.pixels.assign(13 * 10, 0);
        MiniTerminal terminal(13, 5);
        for (int frame = 0; frame < 40; frame++) {
            // The first frame paints at 130 random places, as many as the canvas has pixels,
            // though repeats can leave some untouched. Later frames paint at 0 to 11 places, and a
            // pick may repeat the colour already there, so a frame without any change can occur
            // too.
            int changes = frame == 0 ? 130 : static_cast<int>(random() % 12);
            for (int k = 0; k < changes; k++) {
                uint32_t colour = few_colours[random() % 4];
                wanted.pixels[random() % wanted.pixels.size()] =
                    depth == ColourDepth::true_colour ? colour : static_cast<uint32_t>(nearest_256_colour(colour));
            }
            // The draw call brings shown up to date with wanted, so the old picture has to be
            // copied first for the comparison further down.
            Canvas before = shown;
            std::string out;
            draw_changed_cells(wanted, depth, shown, out);
            // One terminal takes all frames in turn, so a cell skipped by mistake would still show
            // its old colour here.
            terminal.feed(out);
            expect_shows(terminal, wanted);
            // Only changed cells are written, and the few unchanged ones just
            // before a changed cell, where writing them is shorter than a move.
            MiniTerminal written(13, 5);
            // A blank terminal fed with this frame alone reveals what was written: a background
            // still at DEFAULT marks an untouched cell. Frame 0 is left out, as it has no earlier
            // picture to compare with.
            written.feed(out);
            for (int r = 0; frame > 0 && r < 5; r++)
                for (int c = 0; c < 13; c++) {
                    auto changed = [&](int column) {
                        return column < 13 &&
                               (before.pixels[2 * r * 13 + column] != wanted.pixels[2 * r * 13 + column] ||
                                before.pixels[(2 * r + 1) * 13 + column] != wanted.pixels[(2 * r + 1) * 13 + column]);
                    };
                    // A written cell passes if it or one of the four cells to its right changed; a
                    // write in column 3 needs a change in columns 3 to 7. changed() is false from
                    // column 13 on, which keeps the next row's pixels out.
                    bool near_change = false;
                    for (int k = 0; k <= 4; k++)
                        near_change = near_change || changed(c + k);
                    if (written.bg[r * 13 + c] != MiniTerminal::DEFAULT) {
                        EXPECT_TRUE(near_change) << "frame " << frame << " cell " << r << "," << c;
                    }
                }
            std::string again;
            draw_changed_cells(wanted, depth, shown, again);
            EXPECT_EQ(again, "") << "an unchanged frame writes nothing";
        }
    }
}

TEST(TerminalScreen, ADifferentSizeRedrawsEverything)
{
    Canvas shown, wanted;
    PictureLayout small = fit_picture(8, 3, 1.0);
    compose_canvas(small, std::vector<uint32_t>(small.width * small.height, 0xABCDEF), ColourDepth::true_colour,
                   wanted);
    std::string out;
    draw_changed_cells(wanted, ColourDepth::true_colour, shown, out);
    // 14 x 4 cells are 14 x 8 pixels. Height 8 allows a picture about 10.7 wide, so a black band
    // remains on the left for the checks below.
    PictureLayout large = fit_picture(14, 4, 1.0);
    compose_canvas(large, std::vector<uint32_t>(large.width * large.height, 0xABCDEF), ColourDepth::true_colour,
                   wanted);
    // Only the second drawing reaches the terminal, which starts blank. The new size therefore has
    // to repaint all cells without relying on the first output.
    out.clear();
    draw_changed_cells(wanted, ColourDepth::true_colour, shown, out);
    MiniTerminal terminal(14, 4);
    terminal.feed(out);
    expect_shows(terminal, wanted);
    EXPECT_EQ(terminal.upper(0, 0), 0u);  // the band left of the picture is black
    EXPECT_EQ(terminal.upper(0, large.left), 0xABCDEFu);
}

// Copies the bytes into the row from column 0, leaving the cursor and the rest of the row alone.
// The text must not be longer than a row, as nothing here cuts it.
void write_text(TextScreen& screen, int row, const std::string& text)
{
    std::memcpy(screen.cells[row], text.data(), text.size());
}

TextScreen blank_text_screen()
{
    TextScreen screen;
    std::memset(screen.cells, ' ', sizeof screen.cells);
    screen.cursor_row = screen.cursor_column = 0;
    return screen;
}

// Draws the text screen on a terminal of columns x rows, fresh or (with
// shown and out kept from before) on top of what it shows.
void draw_text_on(MiniTerminal& terminal, const TextScreen& screen, TextShown& shown, std::string& out)
{
    out.clear();
    draw_text_screen(screen, terminal.columns, terminal.rows, shown, out);
    terminal.feed(out);
}

TEST(TerminalScreen, TextScreenAtTheTopLeftWithItsCursor)
{
    TextScreen screen = blank_text_screen();
    write_text(screen, 0, "SKYROAM");
    write_text(screen, 3, "Enter filename (filename.V10) : caf\xc3\xa9.v10");
    // Byte 7 is a control code and 0xFF is not UTF-8. They have to come out as a blank and as the
    // replacement character EF BF BD, so that neither reaches the terminal raw.
    write_text(screen, 4, std::string("bell\x07 and \xff"));
    screen.cursor_row = 3;
    screen.cursor_column = 43;  // after the name, whose e-acute takes two bytes

    TextShown shown;
    std::string out;
    MiniTerminal terminal(100, 30);
    draw_text_on(terminal, screen, shown, out);
    EXPECT_EQ(terminal.line(0), "SKYROAM");
    EXPECT_EQ(terminal.line(3), "Enter filename (filename.V10) : caf\xc3\xa9.v10");
    EXPECT_EQ(terminal.line(4), "bell  and \xEF\xBF\xBD");
    EXPECT_EQ(terminal.row, 3);
    EXPECT_EQ(terminal.column, 42);  // one column for the two bytes
    EXPECT_TRUE(terminal.cursor_shown);

    write_text(screen, 5, "more");
    draw_text_on(terminal, screen, shown, out);
    EXPECT_EQ(out.find("SKYROAM"), std::string::npos) << "unchanged rows are not written again";
    EXPECT_EQ(terminal.line(5), "more");
}

TEST(TerminalScreen, SmallTerminalShowsTheRowsAroundTheCursor)
{
    TextScreen screen = blank_text_screen();
    for (int r = 0; r < TEXT_ROWS; r++)
        write_text(screen, r, "row " + std::to_string(r));
    // 24 terminal rows cannot hold all 25. With the cursor in the last one, the window has to
    // start at row 1, which puts the cursor in terminal row 23.
    screen.cursor_row = 24;
    screen.cursor_column = 6;
    TextShown shown;
    std::string out;
    MiniTerminal terminal(80, 24);
    draw_text_on(terminal, screen, shown, out);
    EXPECT_EQ(terminal.line(0), "row 1");
    EXPECT_EQ(terminal.line(23), "row 24");
    EXPECT_EQ(terminal.row, 23);
    EXPECT_EQ(terminal.column, 6);
}

// ------------------------------------------------------------ whole runs

// A scene of three coloured walls in front of the start camera.
std::string walls_scene()
{
    std::vector<test::V10Vertex> vertices;
    std::vector<test::V10Polygon> polygons;
    // Adds an upright rectangle at one y, spanning x0 to x1 and z0 to z1. i has to be taken before
    // the insert: it is then the index of the first new corner, and the polygon names i to i + 3.
    auto wall = [&](int16_t x0, int16_t x1, int16_t z0, int16_t z1, int16_t y, uint8_t colour) {
        auto i = static_cast<int16_t>(vertices.size());
        vertices.insert(vertices.end(), {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}});
        polygons.push_back({{i, static_cast<int16_t>(i + 1), static_cast<int16_t>(i + 2), static_cast<int16_t>(i + 3)},
                            colour});
    };
    wall(-300, -100, -100, 200, 0, 2);
    wall(100, 300, -100, 150, -200, 3);
    wall(-50, 50, -100, 300, -400, 12);
    return test::v10_bytes(vertices, polygons);
}

// Walls all around the start camera, facing it: turning always changes the view.
std::string ring_scene()
{
    constexpr int WALLS = 24;
    constexpr double RADIUS = 600, HALF_WIDTH = 80, PI = 3.14159265358979;
    std::vector<test::V10Vertex> vertices;
    std::vector<test::V10Polygon> polygons;
    for (int k = 0; k < WALLS; k++) {
        // Wall k stands k * 15 degrees around the centre (0, 1024). (ux, uy) points outward and
        // (tx, ty) runs along the wall, so each wall is square to the view from the centre: wall 0
        // has y 1624 and x from 80 to -80. Half a width of 80 is more than 600 * tan 7.5 degrees =
        // 79, so neighbours meet without a gap.
        double ux = std::sin(2 * PI * k / WALLS), uy = std::cos(2 * PI * k / WALLS);
        double cx = RADIUS * ux, cy = 1024 + RADIUS * uy, tx = -uy * HALF_WIDTH, ty = ux * HALF_WIDTH;
        auto at = [](double v) { return static_cast<int16_t>(std::lround(v)); };
        auto i = static_cast<int16_t>(vertices.size());
        // The lower edge varies from -100 to -140 and the upper one from 100 to 140. With the
        // colour, which differs between neighbours, this makes even a small turn visible.
        int16_t low = static_cast<int16_t>(-100 - 10 * (k % 5)), high = static_cast<int16_t>(100 + 20 * (k % 3));
        vertices.insert(vertices.end(), {{at(cx - tx), at(cy - ty), low},
                                         {at(cx - tx), at(cy - ty), high},
                                         {at(cx + tx), at(cy + ty), high},
                                         {at(cx + tx), at(cy + ty), low}});
        polygons.push_back({{i, static_cast<int16_t>(i + 1), static_cast<int16_t>(i + 2), static_cast<int16_t>(i + 3)},
                            static_cast<uint8_t>(1 + k % 15)});
    }
    return test::v10_bytes(vertices, polygons);
}

// Makes s one literal word for the shell. Inside single quotes only the single quote itself is
// special, so each one closes the string, adds an escaped quote and opens the string again.
std::string shell_quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The output of a shell command line.
std::string output_of(const std::string& command)
{
    // Collects standard output until the command closes it. The exit status is dropped, and a
    // command that cannot be started gives an empty string, just like one that prints nothing.
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

bool tmux_installed() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A picture as the terminal should show it, worked out on its own terms:
// each half-block pixel the plain average of the source area it covers.
std::vector<uint32_t> expected_picture(const std::string& frame, const uint8_t palette[256][3], int width, int height)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // The edges of the output pixel in source columns. At width 80 each pixel covers four
            // columns; at width 240 pixel 1 runs from 1.33 to 2.67 and takes two thirds each of
            // columns 1 and 2.
            double x0 = x * 320.0 / width, x1 = (x + 1) * 320.0 / width;
            double y0 = y * 200.0 / height, y1 = (y + 1) * 200.0 / height;
            double sum[3] = {0, 0, 0}, area = 0;
            for (int sy = static_cast<int>(y0); sy < y1 && sy < 200; sy++)
                for (int sx = static_cast<int>(x0); sx < x1 && sx < 320; sx++) {
                    double w = (std::min<double>(x1, sx + 1) - std::max<double>(x0, sx)) *
                               (std::min<double>(y1, sy + 1) - std::max<double>(y0, sy));
                    // char may be signed, and without the cast an index above 127 would turn
                    // negative.
                    auto index = static_cast<uint8_t>(frame[sy * 320 + sx]);
                    for (int c = 0; c < 3; c++)
                        sum[c] += w * palette[index][c];
                    area += w;
                }
            uint32_t rgb = 0;
            for (int c = 0; c < 3; c++)
                rgb = rgb << 8 | static_cast<uint32_t>(std::lround(sum[c] / area));
            out.push_back(rgb);
        }
    return out;
}

// Lets each 8-bit channel differ by one, because the two sides round their averages separately.
// The bits above the colour have to agree exactly, so a default colour, marked by bit 40, does not
// pass for black.
bool close_colours(uint64_t a, uint64_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
            return false;
    return (a >> 24) == (b >> 24);
}

// The viewer in a detached tmux session on a private server: keys go in
// with send-keys, the screen comes out of capture-pane.
class TerminalInTmux : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp at once with dir and server still empty. TearDown runs all the
        // same, which is why it tests both.
        if (!tmux_installed())
            GTEST_SKIP() << "tmux is not installed (scripts/deps test installs it)";
        dir = test::make_temp_dir();
        frames = dir + "/frames";
        mkdir(frames.c_str(), 0700);
        test::write_file(dir + "/scene.v10", walls_scene());
        server = dir + "/tmux.socket";  // a server of our own, gone with the folder
    }
    void TearDown() override
    {
        // The server has to end before its folder goes: its socket lies there, and the pane's
        // shell would otherwise sleep on.
        if (!server.empty())
            tmux("kill-server");
        if (!dir.empty())
            std::system(("rm -rf " + shell_quote(dir)).c_str());
    }

    std::string tmux(const std::string& args)
    {
        // The empty configuration keeps the user's own tmux settings out. Error text is merged
        // into the result, so a failed command shows up in the comparison that follows.
        return output_of("tmux -S " + shell_quote(server) + " -f /dev/null " + args + " 2>&1");
    }

    // Starts the viewer in a pane of columns x rows, with the environment
    // entries given; the shell around it records stty and the exit status.
    void start(int columns, int rows, const std::string& environment)
    {
        // The trap keeps the shell going when Ctrl+C ends the viewer.
        std::string script = "trap : INT; cd " + shell_quote(dir) + " && stty -g > before && env -u DISPLAY -u WAYLAND_DISPLAY " +
                             "-u SKYROAM_HOST -u COLORTERM SKYROAM_FRAMES=frames " + environment + " " +
                             shell_quote(SKYROAM_BINARY) + "; echo $? > status; stty -g > after.part; mv after.part after; exec sleep 120";
        // The script is quoted once more as a whole, because the shell that starts tmux takes off
        // one layer before the pane's shell sees it. The final sleep keeps the pane alive, so its
        // screen and flags can still be read after the viewer has ended.
        tmux("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
             shell_quote(script));
    }

    void keys(const std::string& args) { tmux("send-keys -t t " + args); }
    // Sends bytes as the terminal would, here an any-motion SGR mouse report.
    void mouse_at(int column, int row)
    {
        // In the SGR report 35 is 32 for motion plus 3 for no button held; column and row count
        // from 1.
        std::string report = "\x1b[<35;" + std::to_string(column) + ";" + std::to_string(row) + "M", hex;
        for (char c : report) {
            char byte[8];
            std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(c));
            hex += byte;
        }
        // With -H tmux takes hex byte values and passes them on raw, where it would otherwise look
        // for key names.
        keys("-H" + hex);
    }
    std::string screen() { return tmux("capture-pane -p -t t"); }
    std::string flags()
    {
        // Gives five digits and a newline, and the tests compare the whole line. In flight it
        // reads 1 1 1 0 0: alternate screen and both mouse modes on, cursor and wrapping off.
        return tmux("display -p -t t '#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag} #{wrap_flag}'");
    }

    // Waits until the screen shows text; false after the time limit.
    bool wait_for(const std::string& text)
    {
        // The pane is polled every 30 ms. steady_clock keeps the limit of 15 s independent of
        // changes to the system time.
        for (auto end = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(30ms))
            if (screen().find(text) != std::string::npos)
                return true;
        return false;
    }

    // Waits until the program has ended; its exit status, or -1.
    int wait_for_exit()
    {
        // The script writes status first, then after.part, and renames that to after. Once after
        // exists, both files are therefore complete.
        for (auto end = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(30ms))
            if (exists(dir + "/after"))
                return std::stoi(test::read_file(dir + "/status"));
        return -1;
    }

    void expect_terminal_restored()
    {
        // stty -g prints all terminal modes as one string, so equality covers each of them.
        EXPECT_EQ(test::read_file(dir + "/after"), test::read_file(dir + "/before")) << "stty modes";
        EXPECT_EQ(flags(), "0 0 0 1 1\n") << "alternate screen, mouse, SGR mouse, cursor, wrap";
        std::string s = screen();
        // An answer to a status query or a mouse report that arrives after the viewer has ended
        // would appear as text in the pane, and these two searches look for that.
        EXPECT_EQ(s.find("[0n"), std::string::npos) << "late answers reached the shell: " << s;
        EXPECT_EQ(s.find("[<"), std::string::npos) << "mouse reports reached the shell: " << s;
    }

    // Cells of the screen with colours, from capture-pane -e.
    struct Cell {
        std::string ch;
        uint64_t fg, bg;
    };
    static constexpr uint64_t DEFAULT_COLOUR = 1ull << 40;
    // Bit 32 marks a palette entry and bit 40 the default, both above the 24 bits of a true
    // colour. Entry 16 thus differs from the true colour 0x000010.
    static constexpr uint64_t PALETTE = 1ull << 32;  // 256-colour entries are PALETTE + n

    std::vector<std::vector<Cell>> cells()
    {
        // -e keeps the colour sequences and -N the trailing spaces; without the latter, blanks at
        // the right edge would be missing from their row, although their background is part of the
        // picture.
        std::string text = tmux("capture-pane -p -e -N -t t");
        std::vector<std::vector<Cell>> rows(1);
        // Declared outside the loop, so a colour set in one row holds in the next until a sequence
        // changes it.
        uint64_t fg = DEFAULT_COLOUR, bg = DEFAULT_COLOUR;
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '\n') {
                rows.emplace_back();
                i++;
            } else if (text[i] == '\x1b') {
                size_t end = text.find('m', i);
                std::vector<int> p;
                std::string params = text.substr(i + 2, end - i - 2);
                for (size_t at = 0; at <= params.size();) {
                    size_t semi = std::min(params.find(';', at), params.size());
                    p.push_back(semi > at ? std::stoi(params.substr(at, semi - at)) : 0);
                    at = semi + 1;
                }
                for (size_t k = 0; k < p.size(); k++) {
                    if (p[k] == 0)
                        fg = bg = DEFAULT_COLOUR;
                    else if (p[k] == 39)
                        fg = DEFAULT_COLOUR;
                    else if (p[k] == 49)
                        bg = DEFAULT_COLOUR;
                    else if ((p[k] == 38 || p[k] == 48) && p[k + 1] == 2) {
                        (p[k] == 38 ? fg : bg) = static_cast<uint64_t>(p[k + 2]) << 16 | p[k + 3] << 8 | p[k + 4];
                        k += 4;
                    } else if ((p[k] == 38 || p[k] == 48) && p[k + 1] == 5) {
                        (p[k] == 38 ? fg : bg) = PALETTE + p[k + 2];
                        k += 2;
                    }
                }
                i = end + 1;
            } else {
                auto b = static_cast<uint8_t>(text[i]);
                size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                rows.back().push_back({text.substr(i, length), fg, bg});
                i += length;
            }
        }
        // A newline after the last row opens one more, empty row, so a caller should ask for at
        // least the rows it needs and not for an exact count.
        return rows;
    }

    // Checks every cell against the newest frame file, box-filtered to the
    // layout of a columns x rows terminal: the picture, and black around it.
    void expect_picture(int columns, int rows, bool palette_256)
    {
        std::vector<std::string> shown = test::read_frames(frames);
        ASSERT_FALSE(shown.empty());
        std::string pixels, error;
        int w = 0, h = 0;
        uint8_t palette[256][3];
        char name[32];
        // File numbers start at 0, so with 10 frames the newest is frame-000009.png. It is read
        // again here to get its palette along with the pixels.
        std::snprintf(name, sizeof name, "/frame-%06zu.png", shown.size() - 1);
        ASSERT_TRUE(read_indexed_png(frames + name, pixels, w, h, palette, error)) << error;
        PictureLayout layout = fit_picture(columns, rows, 1.0);
        std::vector<uint32_t> picture = expected_picture(pixels, palette, layout.width, layout.height);
        // Shifts a terminal pixel into picture coordinates and gives black outside the picture. On
        // 120 x 30 the left margin is 20, so x = 19 is black and x = 20 is picture column 0.
        auto expected = [&](int x, int y) -> uint32_t {
            x -= layout.left;
            y -= layout.top;
            return x >= 0 && y >= 0 && x < layout.width && y < layout.height ? picture[y * layout.width + x] : 0;
        };
        // Equal up to the rounding of the last bit of an average.
        auto matches = [&](uint64_t shown_colour, uint32_t rgb) {
            if (!palette_256)
                return close_colours(shown_colour, rgb);
            // A rounding difference of one can tip the choice to another palette entry, so close
            // neighbours of rgb are tried as well: 0x100 shifts green by one, 0x101 green and
            // blue, 0x10101 all three channels. The clamp keeps black minus one at black.
            for (int d : {0, 1, -1, 0x10101, -0x10101, 0x100, -0x100, 0x10000, -0x10000, 0x101, -0x101})
                if (shown_colour == PALETTE + nearest_256_colour(static_cast<uint32_t>(
                                                  std::clamp<int64_t>(int64_t{rgb} + d, 0, 0xFFFFFF))))
                    return true;
            return false;
        };
        auto screen_cells = cells();
        ASSERT_GE(static_cast<int>(screen_cells.size()), rows);
        int wrong = 0;
        for (int r = 0; r < rows; r++) {
            ASSERT_EQ(static_cast<int>(screen_cells[r].size()), columns) << "row " << r;
            for (int c = 0; c < columns; c++) {
                const Cell& cell = screen_cells[r][c];
                uint64_t upper = cell.ch == "\xE2\x96\x80" ? cell.fg : cell.bg;
                if (cell.ch != " " && cell.ch != "\xE2\x96\x80")
                    upper = DEFAULT_COLOUR;  // not a picture cell at all
                bool fine = matches(upper, expected(c, 2 * r)) && matches(cell.bg, expected(c, 2 * r + 1));
                // wrong++ counts each bad cell, but only the first five are printed, so a
                // displaced picture does not flood the log.
                if (!fine && wrong++ < 5)
                    ADD_FAILURE() << "cell " << r << "," << c << ": " << std::hex << upper << "/" << cell.bg
                                  << " where " << expected(c, 2 * r) << "/" << expected(c, 2 * r + 1);
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    std::string dir, frames, server;
};

// Mean column of the lit pixels of a frame.
double lit_centre(const std::string& frame)
{
    // Any index other than 0 counts as lit, and i % 320 is the pixel's column. A dark frame gives
    // -1, left of all real columns.
    double sum = 0, count = 0;
    for (size_t i = 0; i < frame.size(); i++)
        if (frame[i]) {
            sum += static_cast<double>(i % 320);
            count++;
        }
    return count > 0 ? sum / count : -1;
}

TEST_F(TerminalInTmux, DialogueFlightResizeAndEscape)
{
    start(120, 30, "COLORTERM=truecolor SKYROAM_HZ=30");
    ASSERT_TRUE(wait_for("Enter filename (filename.V10) :")) << screen();
    std::string s = screen();
    // rfind with position 0 can match only at the start, so a result of 0 means that the screen
    // begins with this text.
    EXPECT_EQ(s.rfind("\nSKYROAM - fly around a 3d city\n", 0), 0u) << s;  // the text screen at the top left
    EXPECT_NE(s.find("scene.v10\n         1 file(s)"), std::string::npos) << s;
    EXPECT_EQ(flags(), "1 0 0 1 0\n") << "text mode: alternate screen, no mouse, cursor shown";

    keys("-l scenx");  // the line editor edits and echoes through the text screen
    keys("BSpace");
    keys("-l e.v10");
    ASSERT_TRUE(wait_for(": scene.v10\n")) << screen();
    // The prompt takes 32 columns and the name 9, so the cursor stands in column 41; tmux counts
    // from 0.
    EXPECT_EQ(tmux("display -p -t t '#{cursor_x},#{cursor_y}'"), "41,12\n");
    keys("Enter");
    ASSERT_TRUE(wait_for("Press any key to continue.")) << screen();
    EXPECT_EQ(screen().rfind("HELP SCREEN\n===========\n\nMouse left/right", 0), 0u) << screen();

    keys("Space");
    for (auto end = std::chrono::steady_clock::now() + 15s;
         test::read_frames(frames).size() < 10 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(30ms);
    // Gives the pane time to show the last frame. Frame file and pane are read at different
    // moments, and they agree because the view is at rest.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(flags(), "1 1 1 0 0\n") << "graphics: mouse reports on, cursor hidden";
    expect_picture(120, 30, false);
    if (HasFailure())
        return;
    std::string first = test::read_frames(frames).front();

    keys("Right");  // one rate step: the view turns right, one step a pass
    std::this_thread::sleep_for(500ms);
    // The key changes a turning rate that lasts after its release, so the opposite key is needed
    // to stop the turn. The view has to rest before expect_picture reads the file and the pane one
    // after the other.
    keys("Left");   // and back to rest
    std::this_thread::sleep_for(400ms);
    std::vector<std::string> shown = test::read_frames(frames);
    EXPECT_NE(shown.back(), first);
    EXPECT_LT(lit_centre(shown.back()), lit_centre(first) - 1) << "turning right moves the scene left";
    EXPECT_GT(test::lit_pixels(shown.back()), 1000u);
    expect_picture(120, 30, false);  // the changed cells were drawn, and only right

    mouse_at(60, 15);  // the mouse: four columns to the left is one step of turning left
    std::this_thread::sleep_for(100ms);
    mouse_at(56, 15);
    std::this_thread::sleep_for(500ms);
    // Coming back by the same four columns cancels the turn, as Left did for Right.
    mouse_at(60, 15);
    std::this_thread::sleep_for(300ms);
    // Kept before shown is read anew, as the frame against which the turn to the left is measured.
    std::string turned_right = shown.back();
    shown = test::read_frames(frames);
    EXPECT_GT(lit_centre(shown.back()), lit_centre(turned_right) + 1) << "turning left moves the scene right";

    // No key follows the resize: the viewer has to notice the new size by itself and draw the
    // layout for 80 x 24.
    tmux("resize-window -t t -x 80 -y 24");
    std::this_thread::sleep_for(500ms);
    expect_picture(80, 24, false);

    keys("Escape");
    EXPECT_EQ(wait_for_exit(), 0);
    expect_terminal_restored();
}

TEST_F(TerminalInTmux, WithoutTrueColourThe256ColourPaletteIsUsed)
{
    // start removes COLORTERM from the environment and nothing here puts it back, so the viewer
    // has no sign of true colour.
    start(100, 40, "SKYROAM_HZ=30 SKYROAM_MOUSE=0.25");
    ASSERT_TRUE(wait_for("Enter filename"));
    keys("-l scene.v10");
    keys("Enter");
    ASSERT_TRUE(wait_for("Press any key"));
    keys("q");
    for (auto end = std::chrono::steady_clock::now() + 15s;
         test::read_frames(frames).size() < 5 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(30ms);
    std::this_thread::sleep_for(200ms);
    expect_picture(100, 40, true);

    // A quarter of the counts: four columns are 8 counts, below one step.
    mouse_at(50, 20);
    // At a factor of 0.25 a column is worth 2 counts. Moving from 50 to 54 gives 8, and going on
    // to 66 gives 8 + 32 = 40, so the small first move has to be kept and added to the second.
    mouse_at(54, 20);
    std::this_thread::sleep_for(300ms);
    std::vector<std::string> shown = test::read_frames(frames);
    EXPECT_EQ(shown.back(), shown.front());
    mouse_at(66, 20);  // sixteen columns more: 40 counts, one step a pass
    std::this_thread::sleep_for(300ms);
    EXPECT_NE(test::read_frames(frames).back(), shown.front());
    keys("Escape");
    EXPECT_EQ(wait_for_exit(), 0);
    expect_terminal_restored();
}

TEST_F(TerminalInTmux, TheListingPausesForAnyKey)
{
    // 130 names and scene.v10 make the 131 files of the total below, enough for the listing to
    // pause.
    for (int i = 0; i < 130; i++)
        test::write_file(dir + "/m" + std::to_string(i) + ".v10", "");
    start(100, 30, "");
    ASSERT_TRUE(wait_for("Press any key to continue . . ."));
    // An arrow key arrives as two codes, 0 and a second one. If the pause took only the first, the
    // other would end up in front of the file name, which the check of the prompt line would show.
    keys("Right");  // a key without a character, whole
    ASSERT_TRUE(wait_for("131 file(s)")) << screen();
    ASSERT_TRUE(wait_for("Enter filename (filename.V10) :"));
    keys("-l scene.v10");
    EXPECT_TRUE(wait_for("(filename.V10) : scene.v10\n")) << "nothing before the name: " << screen();
    keys("Enter");
    ASSERT_TRUE(wait_for("Press any key to continue."));
    keys("F1");  // the help screen too takes any key
    // Escape must wait until the mouse flags show graphics mode; sent earlier, it could count as
    // the any key of the help screen.
    for (auto end = std::chrono::steady_clock::now() + 15s; flags() != "1 1 1 0 0\n" && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(30ms);
    keys("Escape");
    EXPECT_EQ(wait_for_exit(), 0);
}

// No exit status is negative, and wait_for_exit uses -1 for a timeout, so -2 collides with
// neither.
constexpr int ANY_FAILURE = -2;  // a crash ends as the build's crash handling says

struct Ending {
    const char* name;
    const char* how;  // a key for send-keys, or a signal for kill
    bool signal;
    // For a program ended by a signal this is 128 plus the signal number: 130 for SIGINT (2), 143
    // for SIGTERM (15), 129 for SIGHUP (1).
    int status;
};

// googletest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Ending& e, std::ostream* out) { *out << e.name; }

class TerminalEndings : public TerminalInTmux, public ::testing::WithParamInterface<Ending> {};

// The process id of the viewer: the child of the pane's shell.
pid_t child_of(pid_t parent)
{
    // Searches /proc for a process whose parent is the given one, up to 100 times with 20 ms
    // between, since the viewer may not have started yet. env replaces itself with the viewer, so
    // the shell's child is the viewer itself. Gives -1 if none turns up.
    for (int tries = 0; tries < 100; tries++, std::this_thread::sleep_for(20ms))
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::string stat = test::read_file(entry.path() / "stat");
            // The command name in stat stands in parentheses and may itself contain spaces or a
            // closing one, so the fields are read from behind the last parenthesis: first the
            // state, then the parent's id.
            size_t close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            int ppid = 0;
            char state = 0;
            if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
                return std::stoi(name);
        }
    return -1;
}

TEST_P(TerminalEndings, TheTerminalIsAlwaysRestored)
{
    const Ending& e = GetParam();
    start(90, 30, "COLORTERM=truecolor");
    ASSERT_TRUE(wait_for("Enter filename"));
    keys("Enter");  // no name: the empty viewer
    ASSERT_TRUE(wait_for("Press any key"));
    keys("Space");
    for (auto end = std::chrono::steady_clock::now() + 15s; flags() != "1 1 1 0 0\n" && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(30ms);
    // The wait above also ends when its time runs out, so the mode is checked again before the
    // viewer is ended.
    ASSERT_EQ(flags(), "1 1 1 0 0\n");
    if (e.signal) {
        pid_t viewer = child_of(std::stoi(tmux("display -p -t t '#{pane_pid}'")));
        ASSERT_GT(viewer, 0);
        // Any name other than TERM and HUP stands for SIGSEGV, so a new signal in the table needs
        // a branch here.
        int number = std::strcmp(e.how, "TERM") == 0 ? SIGTERM : std::strcmp(e.how, "HUP") == 0 ? SIGHUP : SIGSEGV;
        kill(viewer, number);
    } else {
        keys(e.how);
    }
    int status = wait_for_exit();
    if (e.status == ANY_FAILURE) {
        // Above 0 and not merely unequal to it, because a timeout gives -1 and must not pass for a
        // crash.
        EXPECT_GT(status, 0);
    } else {
        EXPECT_EQ(status, e.status);
    }
    expect_terminal_restored();
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalEndings,
                         ::testing::Values(Ending{"CtrlC", "C-c", false, 130}, Ending{"Term", "TERM", true, 143},
                                           Ending{"HangUp", "HUP", true, 129},
                                           Ending{"Crash", "SEGV", true, ANY_FAILURE}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------- a terminal that never reads

// A temporary folder, removed with everything in it at the end of the test.
struct TempDir {
    // The destructor also runs when an ASSERT leaves the test early. The tests declare the folder
    // before the viewer, so the viewer is destroyed first and no longer uses the folder when it
    // goes.
    std::string path = test::make_temp_dir();
    ~TempDir() { std::system(("rm -rf " + shell_quote(path)).c_str()); }
};

// The viewer on a pseudo-terminal of ours; we read its output when we like.
struct PtyViewer {
    // -1 stands for no terminal here and for no running child in pid; the destructor goes by both.
    int master = -1;
    pid_t pid = -1;
    // Gathers all output since the start and is not emptied between reads, so a search also finds
    // text from earlier reads.
    std::string seen;

    void start(const std::string& cwd, const std::vector<std::string>& env, int columns, int rows)
    {
        winsize size = {};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        // forkpty returns in both processes, with 0 in the child, whose standard streams are the
        // new terminal. The child leaves by exec or _exit only, so that it does not run the test
        // program's own exit handling.
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            if (chdir(cwd.c_str()) != 0)
                _exit(126);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SKYROAM_HOST");
            unsetenv("COLORTERM");
            setenv("TERM", "xterm-256color", 1);
            // putenv stores the pointer and makes no copy, which holds here because env lives
            // until the exec. The entries come after the defaults above and can override them, as
            // TERM=dumb does.
            for (const std::string& e : env)
                putenv(const_cast<char*>(e.c_str()));
            execl(SKYROAM_BINARY, SKYROAM_BINARY, nullptr);
            _exit(127);
        }
    }

    // Reads for a while, or until text appears.
    bool read_for(std::chrono::milliseconds time, const std::string& until = "")
    {
        // With a text to look for, true comes as soon as it has been seen and false when time runs
        // out. Without one the full time is spent and the result is true, unless the terminal
        // closes.
        auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buffer[65536];
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) {  // the viewer has closed the terminal
                    // The rest of the time is slept out, so that finish, which calls this in a
                    // loop, keeps its pace and gives the viewer time to exit.
                    std::this_thread::sleep_until(end);
                    return false;
                }
                seen.append(buffer, n);
                if (!until.empty() && seen.find(until) != std::string::npos)
                    return true;
            }
        }
        return until.empty();
    }

    void type(const std::string& bytes)
    {
        // A short write fails the test too, as the viewer would then get only part of the keys.
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until the viewer ends; its exit status, or -1.
    int finish()
    {
        // Waits up to about 5 s and reads all the while, because a viewer whose terminal buffer is
        // full could otherwise block on its last output and not end.
        for (int i = 0; i < 500; i++) {
            read_for(10ms);
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // Output can remain in the terminal after the process has ended, so it is read
                // once more. Setting pid to -1 then keeps the destructor from signalling an id
                // that the system may have given to another process.
                read_for(50ms);
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

    ~PtyViewer()
    {
        if (pid > 0) {
            // SIGKILL cannot be caught or ignored, so the blocking waitpid after it returns and
            // leaves no zombie.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0)
            close(master);
    }
};

TEST(TerminalOnPty, PassesKeepTheirPaceWhileTheTerminalReadsNothing)
{
    TempDir temp;
    std::string dir = temp.path, frames = dir + "/frames";
    mkdir(frames.c_str(), 0700);
    test::write_file(dir + "/scene.v10", ring_scene());
    PtyViewer viewer;
    viewer.start(dir, {"SKYROAM_HZ=50", "SKYROAM_FRAMES=" + frames, "COLORTERM=truecolor"}, 240, 70);
    ASSERT_TRUE(viewer.read_for(10s, "Enter filename"));
    viewer.type("scene.v10\r");
    ASSERT_TRUE(viewer.read_for(10s, "Press any key"));
    viewer.type(" ");
    viewer.read_for(300ms);
    viewer.type("\x1b[C");  // turning: every frame changes many cells
    viewer.read_for(1200ms);            // never answering the status query, as some terminals do
    EXPECT_EQ(viewer.seen.find("0n"), std::string::npos);

    size_t before = test::read_frames(frames).size();
    // At 50 passes a second these 1.5 s would hold about 75 frames. The limit of 25 leaves room
    // for a slow machine but not for passes that wait on the terminal.
    std::this_thread::sleep_for(1500ms);  // now the terminal takes nothing at all
    size_t during = test::read_frames(frames).size() - before;
    int unread = 0;
    // FIONREAD gives the bytes waiting to be read. Without this check the pace could look right
    // merely because there was little to write.
    ioctl(viewer.master, FIONREAD, &unread);
    EXPECT_GT(unread, 1000) << "the terminal's buffer should have filled";
    EXPECT_GT(during, 25u) << "passes stopped while the terminal was not reading";

    viewer.type("\x1b");
    EXPECT_EQ(viewer.finish(), 0);
    std::string tail = viewer.seen.substr(viewer.seen.size() - std::min<size_t>(viewer.seen.size(), 200));
    // 0x18 is CAN, which makes a terminal abandon a sequence cut off in the middle. Without it the
    // first restore sequence could be taken as the rest of a frame that was only partly written.
    EXPECT_NE(tail.find("\x18\x1b[?1003l"), std::string::npos) << "the restore, after a cancel";
    EXPECT_NE(tail.find("\x1b[?1049l"), std::string::npos);
}

TEST(TerminalOnPty, ChoiceOfHostAndBadSettings)
{
    TempDir temp;
    const std::string& dir = temp.path;
    {
        PtyViewer viewer;  // a dumb terminal gets the plain console of the headless host
        viewer.start(dir, {"TERM=dumb"}, 80, 24);
        ASSERT_TRUE(viewer.read_for(10s, "Enter filename (filename.V10) : "));
        viewer.type("\r");
        EXPECT_EQ(viewer.finish(), 0);
        EXPECT_EQ(viewer.seen.find("\x1b["), std::string::npos);
    }
    struct Case {
        std::vector<std::string> env;
        int status;
        std::string message;
    };
    // None of these runs has a terminal, yet a bad rate, factor or folder still has to be named,
    // so the settings' messages must not be lost behind the one about the terminal.
    const Case cases[] = {
        {{"SKYROAM_HOST=terminal"}, 2, "the terminal host needs a terminal on standard input and output"},
        {{"SKYROAM_HOST=terminal", "SKYROAM_HZ=fast"}, 2, "SKYROAM_HZ='fast' is not a rate"},
        {{"SKYROAM_HOST=terminal", "SKYROAM_HZ=-1"}, 2, "SKYROAM_HZ='-1' is not a rate"},
        {{"SKYROAM_HOST=terminal", "SKYROAM_MOUSE=0"}, 2, "SKYROAM_MOUSE='0' is not a factor above 0"},
        {{"SKYROAM_HOST=terminal", "SKYROAM_FRAMES=nowhere"}, 2, "cannot write frames into nowhere"},
        {{"TERM=xterm"}, 0, ""},  // no terminal on standard input: headless
    };
    for (const Case& c : cases) {
        auto r = test::run({SKYROAM_BINARY}, dir, c.env, "\n");
        // The last entry of env is what tells the cases apart, so it serves as the label.
        EXPECT_EQ(r.status, c.status) << c.env.back();
        if (!c.message.empty()) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.out.find("Enter filename"), std::string::npos);
        }
    }
}

}  // namespace
