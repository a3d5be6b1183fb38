// The escape sequences the terminal host writes, read back by a small
// terminal of our own: the picture in half-block cells and the text screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hosts/terminal/screen.h"
#include "platform/pc_host.h"

namespace {

// Understands what the host writes: cursor moves, colours, erasing, the
// blank and the half block, and UTF-8 text.
struct MiniTerminal {
    // Bit 40 lies above every 24-bit colour and palette index, so a cell still in the default
    // colour can't be mistaken for one painted black (0 or 16).
    static constexpr uint64_t DEFAULT = 1ull << 40;
    int columns, rows;
    int row = 0, column = 0;
    uint64_t foreground = DEFAULT, background = DEFAULT;
    bool cursor_shown = true;
    bool erase_in_background = true;  // GNU screen erases in its own colours
    std::vector<std::string> chars;
    std::vector<uint64_t> fg, bg;

    MiniTerminal(int c, int r) : columns(c), rows(r), chars(c * r, " "), fg(c * r, DEFAULT), bg(c * r, DEFAULT) {}

    // Writes one character, one column wide, in the current colours. After the last column the
    // cursor rests at columns, outside the row, so a writer that counts on wrapping fails the
    // check here until a move brings the cursor back.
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

    // Applies the parameters of one colour sequence from left to right. A 24-bit colour is kept as
    // RGB and a palette colour as its bare index, the same forms a Canvas holds at each depth, so
    // expect_shows can compare them directly. A sequence cut short makes p.at throw instead of
    // passing unnoticed.
    void colours(const std::vector<int>& p)
    {
        for (size_t i = 0; i < p.size(); i++) {
            if (p[i] == 0)
                foreground = background = DEFAULT;
            else if ((p[i] == 38 || p[i] == 48) && p.at(i + 1) == 2) {
                // 38;2;18;52;86 becomes 0x12 << 16 | 0x34 << 8 | 0x56 = 0x123456.
                uint64_t c = static_cast<uint64_t>(p.at(i + 2)) << 16 | p.at(i + 3) << 8 | p.at(i + 4);
                (p[i] == 38 ? foreground : background) = c;
                // With the loop's own step this passes all five parameters; otherwise the 2 and
                // the colour parts would be read as parameters of their own.
                i += 4;
            } else if ((p[i] == 38 || p[i] == 48) && p.at(i + 1) == 5) {
                (p[i] == 38 ? foreground : background) = static_cast<uint64_t>(p.at(i + 2));
                i += 2;
            } else {
                ADD_FAILURE() << "colour parameter " << p[i];
            }
        }
    }

    // Cursor, colours and cells carry over from one call to the next, but half a sequence does
    // not: each must end within out. A failed ASSERT leaves only this function, so the caller's
    // own checks still run.
    void feed(const std::string& out)
    {
        for (size_t i = 0; i < out.size();) {
            if (out[i] == '\x1b') {
                ASSERT_EQ(out.at(i + 1), '[');
                // The final letter ends the sequence. Letters found here without a case below,
                // such as A or n, are reported as unexpected.
                size_t end = out.find_first_of("ABCDHJKhlmn", i + 2);
                ASSERT_NE(end, std::string::npos);
                std::string params = out.substr(i + 2, end - i - 2);
                std::vector<int> p;
                bool question = !params.empty() && params[0] == '?';
                std::string digits = question ? params.substr(1) : params;
                // The <= gives an empty parameter its turn too: no digits at all yield a single 0,
                // and "5;" yields 5 and 0. So p[0] exists for every sequence below.
                for (size_t at = 0; at <= digits.size();) {
                    size_t semi = digits.find(';', at);
                    if (semi == std::string::npos)
                        semi = digits.size();
                    p.push_back(semi > at ? std::stoi(digits.substr(at, semi - at)) : 0);
                    at = semi + 1;
                }
                switch (out[end]) {
                case 'H':
                    // Positions count from 1 on the wire and from 0 here; a missing or zero one
                    // means 1, so a bare H goes to the top left.
                    row = std::max(p[0], 1) - 1;
                    column = (p.size() > 1 ? std::max(p[1], 1) : 1) - 1;
                    break;
                case 'C':
                    column += std::max(p[0], 1);
                    break;
                case 'm':
                    colours(p);
                    break;
                case 'K':
                    for (int c = column; c < columns; c++) {
                        chars[row * columns + c] = " ";
                        // An erased cell takes the current background. Its foreground may stay as
                        // it was, since a blank shows none of it.
                        bg[row * columns + c] = background;
                    }
                    break;
                case 'J':
                    EXPECT_EQ(p[0], 2);
                    std::fill(chars.begin(), chars.end(), std::string(" "));  // a std::string: GCC 12 warns wrongly on a literal
                    std::fill(bg.begin(), bg.end(), erase_in_background ? background : DEFAULT);
                    break;
                case 'h':
                case 'l':
                    // Only private modes, those with a question mark, are expected. Of these just
                    // 25, the cursor, is tracked; the rest are accepted without effect.
                    EXPECT_TRUE(question);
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
            ASSERT_GE(b, 0x20) << "control byte in the output";
            // The lead byte gives the length of the UTF-8 character: 0xE2, which begins the half
            // block, means three bytes, kept together in one cell.
            size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            put(out.substr(i, length));
            i += length;
        }
    }

    // The half block paints its upper half in the foreground and leaves the lower in the
    // background; a blank shows the background in both halves.
    uint64_t upper(int r, int c) const { return chars[r * columns + c] == "\xE2\x96\x80" ? fg[r * columns + c] : bg[r * columns + c]; }
    uint64_t lower(int r, int c) const { return bg[r * columns + c]; }
    std::string line(int r) const
    {
        std::string text;
        for (int c = 0; c < columns; c++)
            text += chars[r * columns + c];
        // On a blank row the search gives npos, and npos + 1 wraps to 0, so the line is empty.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
};

// One cell row stands for two pixel rows of the canvas: cell row 3 shows pixel rows 6 and 7. Cells
// outside the canvas are not looked at.
void expect_shows(const MiniTerminal& t, const Canvas& canvas)
{
    for (int r = 0; r < canvas.rows; r++)
        for (int c = 0; c < canvas.columns; c++) {
            int row = canvas.top + r, column = canvas.left + c;
            ASSERT_EQ(t.upper(row, column), canvas.pixels[(2 * r) * canvas.columns + c]) << r << "," << c;
            ASSERT_EQ(t.lower(row, column), canvas.pixels[(2 * r + 1) * canvas.columns + c]) << r << "," << c;
            std::string ch = t.chars[row * t.columns + column];
            EXPECT_TRUE(ch == " " || ch == "\xE2\x96\x80") << ch;
        }
}

TEST(TerminalScreen, OnlyChangedCellsAreWrittenAndTheyShowTheCanvas)
{
    // A fixed seed, so a failing frame comes again on the next run.
    std::mt19937 random(5);
    const uint32_t few_colours[] = {0x000000, 0xFF0000, 0x00FF00, 0x123456};
    for (ColourDepth depth : {ColourDepth::true_colour, ColourDepth::palette_256}) {
        Canvas wanted, shown;
        wanted.columns = 13;
        wanted.rows = 5;
        wanted.pixels.assign(13 * 10, 0);
        MiniTerminal terminal(13, 5);
        for (int frame = 0; frame < 40; frame++) {
            // The first frame makes as many random picks as there are pixels, 13 x 10. Later ones
            // make 0 to 11, and a pick may land on the colour already there, so frames with no
            // change occur too.
            int changes = frame == 0 ? 130 : static_cast<int>(random() % 12);
            for (int k = 0; k < changes; k++) {
                uint32_t colour = few_colours[random() % 4];
                wanted.pixels[random() % wanted.pixels.size()] =
                    depth == ColourDepth::true_colour ? colour : static_cast<uint32_t>(nearest_256_colour(colour));
            }
            // Copied first, because drawing brings shown up to date with wanted.
            Canvas before = shown;
            std::string out;
            draw_changed_cells(wanted, depth, shown, out);
            terminal.feed(out);
            expect_shows(terminal, wanted);
            // Only changed cells are written, and the few unchanged ones just
            // before a changed cell, where writing them is shorter than a move.
            MiniTerminal written(13, 5);
            // On a fresh terminal fed this frame alone, a background other than the default marks
            // a cell the frame wrote. The first frame is left out, having no earlier picture to
            // compare with.
            written.feed(out);
            for (int r = 0; frame > 0 && r < 5; r++)
                for (int c = 0; c < 13; c++) {
                    auto changed = [&](int column) {
                        // Without this bound, a look ahead from the right edge would read the
                        // start of the next pixel row.
                        return column < 13 &&
                               (before.pixels[2 * r * 13 + column] != wanted.pixels[2 * r * 13 + column] ||
                                before.pixels[(2 * r + 1) * 13 + column] != wanted.pixels[(2 * r + 1) * 13 + column]);
                    };
                    bool near_change = false;
                    // A change at column 9 allows writes from column 5 to 9, and none after it
                    // unless another change is near.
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
    PictureLayout large = fit_picture(14, 4, 1.0);
    compose_canvas(large, std::vector<uint32_t>(large.width * large.height, 0xABCDEF), ColourDepth::true_colour,
                   wanted);
    // The first drawing is dropped and a new terminal gets only the second, so a cell skipped as
    // already shown would be missing there.
    out.clear();
    draw_changed_cells(wanted, ColourDepth::true_colour, shown, out);
    MiniTerminal terminal(14, 4);
    terminal.feed(out);
    expect_shows(terminal, wanted);
    EXPECT_EQ(terminal.upper(0, 0), 0u);  // the band left of the picture is black
    EXPECT_EQ(terminal.upper(0, large.left), 0xABCDEFu);

    // A terminal that clears in its own colours still shows a black band,
    // on every cell around the picture, written out.
    for (ColourDepth depth : {ColourDepth::true_colour, ColourDepth::palette_256}) {
        PictureLayout wide = fit_picture(30, 5, 1.0);
        compose_canvas(wide, std::vector<uint32_t>(wide.width * wide.height, 0xABCDEF), depth, wanted);
        // An empty canvas stands for a screen of unknown contents, which calls for a full drawing.
        Canvas none;
        out.clear();
        draw_changed_cells(wanted, depth, none, out);
        MiniTerminal screen_like(30, 5);
        // Erased cells now keep the default background, so a band left to the erase alone would
        // fail the check below.
        screen_like.erase_in_background = false;
        screen_like.feed(out);
        // The palette's black is entry 16, the one nearest_256_colour gives for 0x000000.
        uint64_t black = depth == ColourDepth::true_colour ? 0 : 16;
        for (int r = 0; r < 5; r++)
            for (int c = 0; c < 30; c++)
                if (c < wide.left || c >= wide.left + wide.width) {
                    EXPECT_EQ(screen_like.bg[r * 30 + c], black) << r << "," << c;
                }
    }
}

// Copies code page bytes with no terminator and leaves the rest of the row as it was. The text
// must fit in the row, as nothing here checks its length.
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
    // Emptied for each drawing, so a test can search out for what the latest one wrote.
    out.clear();
    draw_text_screen(screen, terminal.columns, terminal.rows, shown, out);
    terminal.feed(out);
}

TEST(TerminalScreen, TextScreenAtTheTopLeftWithItsCursor)
{
    TextScreen screen = blank_text_screen();
    write_text(screen, 0, "SKYROAM");
    write_text(screen, 3, "Enter filename (filename.V10) : caf\x82.v10");  // e acute in the code page
    write_text(screen, 4, std::string("bell\x07 esc\x1b[2J \xfe"));
    screen.cursor_row = 3;
    // The prompt takes 32 columns and the name 8. The accented letter counts as one, though it
    // becomes two bytes in UTF-8.
    screen.cursor_column = 40;  // after the name

    TextShown shown;
    std::string out;
    MiniTerminal terminal(100, 30);
    draw_text_on(terminal, screen, shown, out);
    EXPECT_EQ(terminal.line(0), "SKYROAM");
    EXPECT_EQ(terminal.line(3), "Enter filename (filename.V10) : caf\xc3\xa9.v10");
    // Every code is the character it shows: control codes never reach the terminal.
    EXPECT_EQ(terminal.line(4), "bell\xe2\x80\xa2 esc\xe2\x86\x90[2J \xe2\x96\xa0");
    // Searched in the raw bytes, since the terminal would obey a real escape rather than show it.
    EXPECT_EQ(out.find("esc\x1b"), std::string::npos);
    EXPECT_EQ(terminal.row, 3);
    EXPECT_EQ(terminal.column, 40);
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

}  // namespace
