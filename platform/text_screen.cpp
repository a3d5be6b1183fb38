// The 80x25 text screen and the key-driven line editor of the console.
#include <cstring>

#include "platform/pc.h"
#include "platform/pc_inside.h"

namespace {

constexpr uint8_t BLANK = ' ';
constexpr int TAB_WIDTH = 8;
constexpr int KEY_ENTER = 13;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_EXTENDED = 0;  // a key without a character: 0, then its scan code
constexpr int FIRST_PRINTABLE = 32;

void scroll_up()
{
    TextScreen& s = pc_text_screen;
    std::memmove(s.cells[0], s.cells[1], sizeof s.cells[0] * (TEXT_ROWS - 1));
    std::memset(s.cells[TEXT_ROWS - 1], BLANK, sizeof s.cells[0]);
}

void new_line()
{
    TextScreen& s = pc_text_screen;
    s.cursor_column = 0;
    if (++s.cursor_row == TEXT_ROWS) {
        scroll_up();
        s.cursor_row = TEXT_ROWS - 1;
    }
}

void put_char(uint8_t c)
{
    TextScreen& s = pc_text_screen;
    switch (c) {
    case '\n':
        new_line();
        return;
    case '\r':
        s.cursor_column = 0;
        return;
    case '\b':
        if (s.cursor_column > 0)
            s.cursor_column--;
        return;
    case '\t':
        do
            put_char(BLANK);
        while (s.cursor_column % TAB_WIDTH != 0);
        return;
    default:
        s.cells[s.cursor_row][s.cursor_column] = c;
        if (++s.cursor_column == TEXT_COLUMNS)
            new_line();
    }
}

}  // namespace

void text_screen_clear()
{
    std::memset(pc_text_screen.cells, BLANK, sizeof pc_text_screen.cells);
    pc_text_screen.cursor_row = 0;
    pc_text_screen.cursor_column = 0;
}

void text_screen_write(const char* text)
{
    for (const char* p = text; *p; p++)
        put_char(static_cast<uint8_t>(*p));
}

size_t pc_edit_line(char* buffer, size_t size)
{
    size_t length = 0;  // whole line typed so far; only size - 1 bytes are kept
    for (;;) {
        int key = pc_read_key();
        if (key == KEY_ENTER)
            break;
        if (key == KEY_EXTENDED) {
            pc_read_key();  // the scan code of an arrow or function key
            continue;
        }
        if (key == KEY_BACKSPACE || key == KEY_ESCAPE) {
            size_t erase = key == KEY_BACKSPACE ? (length > 0 ? 1 : 0) : length;
            for (size_t i = 0; i < erase; i++)
                pc_console_write("\b \b");
            length -= erase;
            continue;
        }
        if (key < FIRST_PRINTABLE)
            continue;
        if (length + 1 < size)
            buffer[length] = static_cast<char>(key);
        length++;
        char echo[2] = {static_cast<char>(key), 0};
        pc_console_write(echo);
    }
    if (size > 0)
        buffer[length < size ? length : size - 1] = 0;
    pc_console_write("\n");
    return length;
}
