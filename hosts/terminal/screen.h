// What the terminal shows, and the escape sequences that bring it up to
// date: the picture in half-block cells, or the 80x25 text screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/terminal/picture.h"
#include "platform/pc_host.h"

enum class ColourDepth { true_colour, palette_256 };

// The half-block pixels of the cells the picture covers (columns x 2 *
// rows, from cell left, top of the terminal), each a colour as it is sent:
// 0xRRGGBB, or an entry of the 256-colour palette. Sized by the picture;
// the rest of the terminal's band_columns x band_rows cells is painted
// black around it.
struct Canvas {
    int columns = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int band_columns = 0;
    int band_rows = 0;
    std::vector<uint32_t> pixels;
};

// The picture, scaled to layout.width x layout.height, on the cells it
// covers; half cells above and below it are black. With whole_cells (a
// terminal without the half block) both pixels of a cell get the average
// of the two, so that every cell is a plain space.
void compose_canvas(const PictureLayout& layout, const std::vector<uint32_t>& scaled, ColourDepth depth,
                    Canvas& canvas, bool whole_cells = false);

// Appends what turns the terminal from shown into wanted, cell by cell,
// writing only the cells that differ (all of them, with the black band
// around them written out cell by cell, when shown is empty or of another
// size or place: some terminals clear in their own colours whatever the
// background); shown becomes wanted. A cell is an upper half block
// with the upper pixel as foreground and the lower as background, or a
// blank in the background colour when both are the same.
void draw_changed_cells(const Canvas& wanted, ColourDepth depth, Canvas& shown, std::string& out);

// The text screen as last drawn: which part of it, and each row's text.
struct TextShown {
    int columns = 0;
    int rows = 0;
    int top = 0;
    int left = 0;
    std::vector<std::string> lines;  // empty: nothing drawn yet
};

// Appends what shows the text screen at the top left of a terminal of
// columns x rows, in the terminal's own colours, with the cursor where the
// text cursor is. A terminal smaller than 80x25 shows the part around the
// cursor. Only rows that changed since shown are written. With ascii_only
// (a terminal without UTF-8) characters beyond ASCII are shown as '?'.
void draw_text_screen(const TextScreen& screen, int columns, int rows, TextShown& shown, std::string& out,
                      bool ascii_only = false);

// Appends the cursor movement to a 0-based row and column.
void move_cursor(int row, int column, std::string& out);
