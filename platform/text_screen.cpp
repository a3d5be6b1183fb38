// The 80x25 text screen and the key-driven line editor of the console.
#include <cstring>
#include <string>

#include "platform/code_page.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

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
    size_t length = 0;  // bytes of the whole line typed so far; only size - 1 are kept
    std::string character_sizes;  // bytes of each character typed, for Backspace
    for (;;) {
        char typed[MAX_CHARACTER_BYTES];
        size_t typed_size = 0;
        int key = pc_read_typed(typed, &typed_size);
        if (key == KEY_ENTER)
            break;
        if (key == KEY_EXTENDED) {
            pc_read_key();  // the scan code of an arrow or function key
            continue;
        }
        if (key == KEY_BACKSPACE || key == KEY_ESCAPE) {
            size_t erase = key == KEY_BACKSPACE ? (character_sizes.empty() ? 0 : 1) : character_sizes.size();
            for (size_t i = 0; i < erase; i++) {
                pc_console_write("\b \b");
                length -= static_cast<uint8_t>(character_sizes.back());
                character_sizes.pop_back();
            }
            continue;
        }
        if (key < FIRST_PRINTABLE)
            continue;
        // A plain key is the character its code shows; a typed one is what the host got.
        std::string bytes(typed, typed_size);
        if (typed_size == 0)
            append_code_utf8(static_cast<uint8_t>(key), bytes);
        for (char b : bytes) {
            if (length + 1 < size)
                buffer[length] = b;
            length++;
        }
        character_sizes += static_cast<char>(bytes.size());
        char echo[2] = {static_cast<char>(key), 0};
        pc_console_write(echo);
    }
    if (size > 0)
        buffer[length < size ? length : size - 1] = 0;
    pc_console_write("\n");
    return length;
}
