// Escape sequences for the picture's cells and for the text screen.
#include "hosts/terminal/screen.h"

#include <algorithm>
#include <cstdio>

#include "hosts/common/console_text.h"

namespace {

// Turns a scaled picture or the text screen into escape sequences appended to a string; nothing
// here writes to the terminal itself. A picture goes through compose_canvas, which lays it on
// whole cells and turns its pixels into colours as sent, and then through draw_changed_cells,
// which compares that canvas with the one shown before and keeps the new one as shown. A Pen
// follows the terminal's colours within one such call, so that colour changes are sent only where
// needed. The text screen keeps its own record in TextShown and compares whole rows.
constexpr const char* UPPER_HALF_BLOCK = "\xE2\x96\x80";  // U+2580
constexpr const char* ERASE_TO_END_OF_LINE = "\x1B[K";
// The colours are reset before the clear, since many terminals erase with the current background,
// which may still be the picture's.
constexpr const char* CLEAR_IN_OWN_COLOURS = "\x1B[0m\x1B[2J";
constexpr const char* SHOW_CURSOR = "\x1B[?25h";
constexpr uint32_t BLACK_RGB = 0x000000;
// Equals no colour that is sent, since those are at most 0xFFFFFF, so a new Pen sets its colours
// at first use.
constexpr uint32_t UNKNOWN_COLOUR = 0xFFFFFFFF;
// Unchanged cells between two changed ones, up to this many, may be written again instead of
// jumped over.
constexpr int LONGEST_SHORT_SKIP = 4;
// The black band is written out up to here; a terminal that says it is
// larger (stty can say 65535) is left to its own clear beyond.
constexpr int MOST_BAND_COLUMNS = 1000;
constexpr int MOST_BAND_ROWS = 500;  // skipping more cells than this costs a cursor move

// The result is either 0xRRGGBB or a palette entry from 16 to 255, so canvases made at different
// depths cannot be compared.
uint32_t sent_colour(uint32_t rgb, ColourDepth depth)
{
    return depth == ColourDepth::true_colour ? rgb : static_cast<uint32_t>(nearest_256_colour(rgb));
}

// "38;2;R;G;B" or "38;5;N" (48 for the background).
void colour_parameters(bool background, uint32_t colour, ColourDepth depth, std::string& out)
{
    char text[32];
    int layer = background ? 48 : 38;
    if (depth == ColourDepth::true_colour)
        std::snprintf(text, sizeof text, "%d;2;%u;%u;%u", layer, colour >> 16 & 0xFF, colour >> 8 & 0xFF,
                      colour & 0xFF);
    else
        std::snprintf(text, sizeof text, "%d;5;%u", layer, colour);
    out += text;
}

// The colours the terminal writes with; sets only what differs.
struct Pen {
    // What the terminal is known to have, not what is wanted: set_pen updates a field only when it
    // sends that colour.
    uint32_t foreground = UNKNOWN_COLOUR;
    uint32_t background = UNKNOWN_COLOUR;
};

void set_pen(Pen& pen, uint32_t foreground, uint32_t background, bool need_foreground, ColourDepth depth,
             std::string& out)
{
    // A blank shows no foreground, so its caller passes need_foreground false and the pen keeps
    // the old foreground for a later half block.
    bool change_foreground = need_foreground && pen.foreground != foreground;
    bool change_background = pen.background != background;
    if (!change_foreground && !change_background)
        return;
    out += "\x1B[";
    if (change_foreground) {
        colour_parameters(false, foreground, depth, out);
        pen.foreground = foreground;
        if (change_background)
            out += ';';
    }
    if (change_background) {
        colour_parameters(true, background, depth, out);
        pen.background = background;
    }
    out += 'm';
}

// The cell's two pixels, the upper and the lower.
uint32_t upper_pixel(const Canvas& canvas, int row, int column)
{
    // Rows and columns count from the canvas's corner, not the terminal's. On a canvas 80 wide,
    // row 3, column 5 has its upper pixel at 3 * 2 * 80 + 5 = 485 and its lower one 80 further, at
    // 565.
    return canvas.pixels[static_cast<size_t>(row) * PIXELS_PER_CELL_ROW * canvas.columns + column];
}
uint32_t lower_pixel(const Canvas& canvas, int row, int column)
{
    return canvas.pixels[(static_cast<size_t>(row) * PIXELS_PER_CELL_ROW + 1) * canvas.columns + column];
}

// Whether the cell can be written with no colour sequence; a cell of one colour is a blank, so its
// foreground does not matter.
bool fits_pen(const Pen& pen, uint32_t top, uint32_t bottom)
{
    return top == bottom ? pen.background == top : pen.foreground == top && pen.background == bottom;
}

// A row of the text screen in ASCII: any other character is '?'.
std::string text_row_ascii(const uint8_t* cells, int count)
{
    std::string text;
    for (int i = 0; i < count; i++) {
        uint8_t c = cells[i];
        text += c == 0 ? ' ' : c >= ' ' && c <= '~' ? static_cast<char>(c) : '?';
    }
    // On a row of blanks find_last_not_of gives npos, and adding 1 wraps it to 0, so the text is
    // empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

void write_cell(Pen& pen, uint32_t top, uint32_t bottom, ColourDepth depth, std::string& out)
{
    if (top == bottom) {
        set_pen(pen, 0, top, false, depth, out);
        out += ' ';
    } else {
        set_pen(pen, top, bottom, true, depth, out);
        out += UPPER_HALF_BLOCK;
    }
}

// Writes the unchanged cells from..to - 1 again when that is shorter than
// moving over them: a few cells that need no change of colour.
bool rewrite_cheaply(const Canvas& canvas, int row, int from, int to, Pen& pen, std::string& out)
{
    if (to - from > LONGEST_SHORT_SKIP)
        return false;
    // All cells are checked before the first is written, so a false return leaves out untouched
    // and the caller can still move the cursor.
    for (int c = from; c < to; c++)
        if (!fits_pen(pen, upper_pixel(canvas, row, c), lower_pixel(canvas, row, c)))
            return false;
    for (int c = from; c < to; c++)
        out += upper_pixel(canvas, row, c) == lower_pixel(canvas, row, c) ? " " : UPPER_HALF_BLOCK;
    return true;
}

void move_cursor_to(int row, int column, std::string& out)
{
    char text[32];
    // Terminals count rows and columns from 1.
    std::snprintf(text, sizeof text, "\x1B[%d;%dH", row + 1, column + 1);
    out += text;
}

// Blanks from column to column + count - 1 of a row, when there are any.
void write_blanks(int row, int column, int count, std::string& out)
{
    if (count <= 0)
        return;
    move_cursor_to(row, column, out);
    out.append(static_cast<size_t>(count), ' ');
}

// Clears the terminal, then writes black blanks on every cell around the
// canvas: a terminal that clears in its own colours (GNU screen) would
// otherwise show its background there.
void draw_black_band(const Canvas& canvas, ColourDepth depth, Pen& pen, std::string& out)
{
    out += "\x1B[0m";
    // Black is set before the clear, so a terminal that erases with the current background needs
    // no more; the reset before it is harmless to the pen only because the caller passes a new
    // one.
    set_pen(pen, 0, sent_colour(BLACK_RGB, depth), false, depth, out);
    out += "\x1B[2J";
    int right = canvas.left + canvas.columns;
    for (int row = 0; row < canvas.band_rows; row++) {
        if (row < canvas.top || row >= canvas.top + canvas.rows) {
            write_blanks(row, 0, canvas.band_columns, out);
        } else {
            // With left 10, 60 canvas columns and a band of 80, this writes 10 blanks at column 0
            // and 10 at column 70. The canvas's own cells are left to draw_changed_cells, which
            // then writes them all.
            write_blanks(row, 0, canvas.left, out);
            write_blanks(row, right, canvas.band_columns - right, out);
        }
    }
}

}  // namespace

void move_cursor(int row, int column, std::string& out) { move_cursor_to(row, column, out); }

void compose_canvas(const PictureLayout& layout, const std::vector<uint32_t>& scaled, ColourDepth depth,
                    Canvas& canvas, bool whole_cells)
{
    canvas.left = layout.left;
    canvas.top = layout.top / PIXELS_PER_CELL_ROW;
    canvas.columns = layout.width;
    // Rounds the picture's end up to a whole cell. With top 3 and height 10 the canvas starts at
    // cell row 1 and has (3 + 10 + 1) / 2 - 1 = 6 rows, with one black pixel row above the picture
    // and one below.
    canvas.rows = (layout.top + layout.height + PIXELS_PER_CELL_ROW - 1) / PIXELS_PER_CELL_ROW - canvas.top;
    canvas.band_columns = std::min(layout.columns, MOST_BAND_COLUMNS);
    canvas.band_rows = std::min(layout.rows, MOST_BAND_ROWS);
    canvas.pixels.assign(static_cast<size_t>(canvas.columns) * canvas.rows * PIXELS_PER_CELL_ROW, BLACK_RGB);
    int first_row = layout.top - canvas.top * PIXELS_PER_CELL_ROW;  // 1 when the picture starts in a lower half
    for (int y = 0; y < layout.height; y++)
        for (int x = 0; x < layout.width; x++)
            canvas.pixels[static_cast<size_t>(first_row + y) * canvas.columns + x] =
                scaled[static_cast<size_t>(y) * layout.width + x];
    // Has to come before the conversion below, since palette entries are numbers that cannot be
    // averaged.
    if (whole_cells)
        for (int row = 0; row < canvas.rows; row++)
            for (int x = 0; x < canvas.columns; x++) {
                uint32_t& upper = canvas.pixels[static_cast<size_t>(2 * row) * canvas.columns + x];
                uint32_t& lower = canvas.pixels[static_cast<size_t>(2 * row + 1) * canvas.columns + x];
                uint32_t mean = 0;
                // Each component is averaged by itself, halves rounding up: 0 and 255 give 128.
                for (int shift : {16, 8, 0})
                    mean |= (((upper >> shift & 0xFF) + (lower >> shift & 0xFF) + 1) / 2) << shift;
                upper = lower = mean;
            }
    for (uint32_t& pixel : canvas.pixels)
        pixel = sent_colour(pixel, depth);
}

void draw_changed_cells(const Canvas& wanted, ColourDepth depth, Canvas& shown, std::string& out)
{
    // When this is true the old pixels are not looked at below, so a shown canvas of another size
    // is never indexed.
    bool everything = shown.columns != wanted.columns || shown.rows != wanted.rows || shown.left != wanted.left ||
                      shown.top != wanted.top || shown.pixels.size() != wanted.pixels.size();
    Pen pen;
    if (everything)
        draw_black_band(wanted, depth, pen, out);
    int cursor_row = -1, cursor_column = -1;
    for (int row = 0; row < wanted.rows; row++)
        for (int column = 0; column < wanted.columns; column++) {
            uint32_t top = upper_pixel(wanted, row, column), bottom = lower_pixel(wanted, row, column);
            if (!everything && upper_pixel(shown, row, column) == top && lower_pixel(shown, row, column) == bottom)
                continue;
            // Counts the unchanged cells since the last one written; 0 means the cursor is already
            // in place.
            int skip = column - cursor_column;
            if (row != cursor_row || skip < 0)
                move_cursor(wanted.top + row, wanted.left + column, out);
            else if (skip > 0 && !rewrite_cheaply(wanted, row, cursor_column, column, pen, out))
                out += "\x1B[" + std::to_string(skip) + "C";
            write_cell(pen, top, bottom, depth, out);
            cursor_row = row;
            cursor_column = column + 1;
            // Forgetting the row makes the next write start with an absolute move.
            if (cursor_column == wanted.columns)
                cursor_row = -1;  // at the right edge the cursor stays put
        }
    shown = wanted;
}

void draw_text_screen(const TextScreen& screen, int columns, int rows, TextShown& shown, std::string& out,
                      bool ascii_only)
{
    int visible_rows = std::clamp(rows, 1, TEXT_ROWS);
    int visible_columns = std::clamp(columns, 1, TEXT_COLUMNS);
    // Scrolls just far enough to keep the cursor in view: with 10 visible rows and the cursor on
    // row 20, top is 11 and the cursor is on the last visible row.
    int top = std::clamp(screen.cursor_row - (visible_rows - 1), 0, TEXT_ROWS - visible_rows);
    int left = std::clamp(screen.cursor_column - (visible_columns - 1), 0, TEXT_COLUMNS - visible_columns);
    if (shown.lines.empty() || shown.columns != columns || shown.rows != rows || shown.top != top ||
        shown.left != left) {
        out += CLEAR_IN_OWN_COLOURS;
        // Empty lines match the cleared terminal, so rows without text are not written.
        shown.lines.assign(visible_rows, std::string());
        shown.columns = columns;
        shown.rows = rows;
        shown.top = top;
        shown.left = left;
    }
    for (int i = 0; i < visible_rows; i++) {
        std::string text = ascii_only ? text_row_ascii(screen.cells[top + i] + left, visible_columns)
                                      : text_row_utf8(screen.cells[top + i] + left, visible_columns);
        if (text == shown.lines[i])
            continue;
        move_cursor(i, 0, out);
        out += text;
        // Removes what is left of a longer text that stood here before.
        out += ERASE_TO_END_OF_LINE;
        shown.lines[i] = text;
    }
    // Done even when no row changed, since the cursor may have moved by itself and writing rows
    // displaces it.
    move_cursor(screen.cursor_row - top, screen.cursor_column - left, out);
    out += SHOW_CURSOR;
}
