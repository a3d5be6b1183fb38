// The terminal's input bytes as DOS key codes, arrows, mouse reports and
// status answers. xterm's sequences are understood, with the variants of
// the Linux console and older terminals for the keys.
#include "hosts/terminal/input.h"

#include <cstdlib>
#include <cstring>

#include "platform/code_page.h"

namespace {

constexpr char ESC = 0x1B;
constexpr size_t LONGEST_SEQUENCE = 64;  // anything longer is noise, dropped
constexpr int LEGACY_MOUSE_BYTES = 3;    // ESC [ M, then button, column, row
constexpr int LEGACY_MOUSE_OFFSET = 32;  // those bytes carry the value plus 32
// An SGR mouse report's button number: 64 and up (without the motion bit
// 32) is the wheel, its low bits which way.
constexpr int SGR_WHEEL_BITS = 0xE0;
constexpr int SGR_WHEEL = 0x40;
constexpr int SGR_BUTTON_BITS = 0x03;

constexpr uint8_t BYTE_DELETE = 0x7F;
constexpr uint8_t BYTE_LINE_FEED = 0x0A;
constexpr uint8_t BYTE_CARRIAGE_RETURN = 0x0D;
constexpr uint8_t FIRST_PRINTABLE = 0x20;
constexpr uint8_t LAST_PRINTABLE = 0x7E;
constexpr uint8_t FIRST_BEYOND_ASCII = 0x80;
constexpr uint8_t CONTINUATION_MASK = 0xC0;
constexpr uint8_t CONTINUATION_BITS = 0x80;

// DOS scan codes of the keys without a character that only the terminal's
// bytes give here (the others are in hosts/common/dos_keys.h).
constexpr int SCAN_CTRL_AT = 0x03;  // Ctrl+@ (the terminal's NUL byte)
constexpr int SCAN_ALT_1 = 0x78;    // Alt+1 .. Alt+9, Alt+0 run on from here
constexpr int SCAN_ALT_MINUS = 0x82;
constexpr int SCAN_ALT_EQUALS = 0x83;

// The letters in the order of their scan codes, row by row of the keyboard.
struct LetterRow {
    const char* letters;
    int first_scan;
};
constexpr LetterRow LETTER_ROWS[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};

// What the number before "~" means in ESC [ n ~ (ESC [ n ; m ~ with
// modifiers m: 1 plus 1 for Shift, 2 for Alt, 4 for Ctrl).
struct TildeKey {
    int number;
    ScanCodes scans;
};
constexpr TildeKey TILDE_KEYS[] = {
    {1, SCANS_HOME},    {2, SCANS_INSERT},    {3, SCANS_DELETE}, {4, SCANS_END},   {5, SCANS_PAGE_UP},
    {6, SCANS_PAGE_DOWN}, {7, SCANS_HOME},    {8, SCANS_END},    {11, SCANS_F1},   {12, SCANS_F2},
    {13, SCANS_F3},     {14, SCANS_F4},       {15, SCANS_F5},    {17, SCANS_F6},   {18, SCANS_F7},
    {19, SCANS_F8},     {20, SCANS_F9},       {21, SCANS_F10},   {23, SCANS_F11},  {24, SCANS_F12},
};
constexpr int MODIFIER_SHIFT = 1;
constexpr int MODIFIER_ALT = 2;
constexpr int MODIFIER_CTRL = 4;

// The arrows and the other keys named by one final letter (ESC [ x or ESC O x).
struct LetterKey {
    char letter;
    int scan;
    bool arrow;
};
constexpr LetterKey LETTER_KEYS[] = {
    {'A', SCAN_UP, true},           {'B', SCAN_DOWN, true},        {'C', SCAN_RIGHT, true},
    {'D', SCAN_LEFT, true},         {'H', SCANS_HOME.plain, false}, {'F', SCANS_END.plain, false},
    {'P', SCANS_F1.plain, false},   {'Q', SCANS_F2.plain, false},  {'R', SCANS_F3.plain, false},
    {'S', SCANS_F4.plain, false},   {'Z', SCAN_SHIFT_TAB, false},
};

void add(std::vector<InputEvent>& events, InputKind kind, int code, int x = 0, int y = 0)
{
    InputEvent e;
    e.kind = kind;
    e.code = code;
    e.x = x;
    e.y = y;
    events.push_back(e);
}

void add_scan(std::vector<InputEvent>& events, int scan, bool arrow)
{
    add(events, arrow ? InputKind::arrow : InputKind::extended_key, scan);
}

void add_text(std::vector<InputEvent>& events, const std::string& bytes)
{
    add(events, InputKind::text, 0);
    events.back().text = bytes;
}

// The bytes a UTF-8 character takes that starts with b, or 0 when b starts none.
size_t utf8_length_from(uint8_t b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF)
        return 3;
    if (b >= 0xF0 && b <= 0xF4)
        return 4;
    return 0;
}

// A character beyond ASCII at the start of pending: whole UTF-8, or a byte
// of another encoding as itself; returns false while more bytes may follow.
bool wide_character(const std::string& pending, std::string& rest, std::vector<InputEvent>& events)
{
    size_t length = utf8_length_from(static_cast<uint8_t>(pending[0]));
    bool continues = true;
    for (size_t i = 1; i < pending.size() && i < length; i++)
        continues &= (static_cast<uint8_t>(pending[i]) & CONTINUATION_MASK) == CONTINUATION_BITS;
    if (length > 0 && continues && pending.size() < length)
        return false;
    char32_t c;
    if (length > 0 && continues &&
        decode_utf8(reinterpret_cast<const unsigned char*>(pending.data()), length, c) == length) {
        add_text(events, pending.substr(0, length));
        rest = pending.substr(length);
    } else {
        add_text(events, pending.substr(0, 1));
        rest = pending.substr(1);
    }
    return true;
}

// One byte that is not part of a sequence.
void plain_byte(uint8_t b, std::vector<InputEvent>& events)
{
    if (b == 0)
        add(events, InputKind::extended_key, SCAN_CTRL_AT);
    else if (b == BYTE_DELETE)
        add(events, InputKind::key, KEY_BACKSPACE);
    else if (b == BYTE_CARRIAGE_RETURN || b == BYTE_LINE_FEED)
        add(events, InputKind::key, KEY_ENTER);
    else
        add(events, InputKind::key, b);
}

// Alt with a character arrives as ESC and the character; DOS gives it as
// 0 and a scan code for the letters, digits, "-" and "=".
void alt_key(char c, std::vector<InputEvent>& events)
{
    char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    for (const LetterRow& row : LETTER_ROWS)
        if (const char* at = std::strchr(row.letters, lower); at && lower)
            return add(events, InputKind::extended_key, row.first_scan + static_cast<int>(at - row.letters));
    if (c >= '1' && c <= '9')
        return add(events, InputKind::extended_key, SCAN_ALT_1 + (c - '1'));
    if (c == '0')
        return add(events, InputKind::extended_key, SCAN_ALT_1 + 9);
    if (c == '-')
        return add(events, InputKind::extended_key, SCAN_ALT_MINUS);
    if (c == '=')
        return add(events, InputKind::extended_key, SCAN_ALT_EQUALS);
    // Alt with any other character has no DOS code: nothing arrives.
}

// The numbers of a parameter string "a;b;c" (missing ones are 0).
std::vector<int> parameters(const std::string& text)
{
    std::vector<int> numbers{0};
    for (char c : text) {
        if (c == ';')
            numbers.push_back(0);
        else if (c >= '0' && c <= '9' && numbers.back() < 100000)
            numbers.back() = numbers.back() * 10 + (c - '0');
    }
    return numbers;
}

// A complete ESC [ params final.
void csi_sequence(const std::string& params, char final, std::vector<InputEvent>& events)
{
    if (!params.empty() && params[0] == '<') {  // SGR mouse: ESC [ < b ; x ; y M (or m on release)
        std::vector<int> n = parameters(params.substr(1));
        if ((final == 'M' || final == 'm') && n.size() == 3) {
            // Buttons 64 and 65 are the wheel's notches up and down.
            if ((n[0] & SGR_WHEEL_BITS) == SGR_WHEEL && (n[0] & SGR_BUTTON_BITS) <= 1)
                add(events, InputKind::wheel, (n[0] & SGR_BUTTON_BITS) == 0 ? 1 : -1);
            else
                add(events, InputKind::mouse, 0, n[1], n[2]);
        }
        return;
    }
    if (!params.empty() && (params[0] < '0' || params[0] > ';'))
        return;  // a private sequence we never asked for
    std::vector<int> n = parameters(params);
    if (final == '~') {
        int held = n.size() > 1 && n[1] > 1 ? n[1] - 1 : 0;
        for (const TildeKey& k : TILDE_KEYS)
            if (k.number == n[0])
                add_scan(events,
                         scan_code_for(k.scans, held & MODIFIER_SHIFT, held & MODIFIER_CTRL, held & MODIFIER_ALT),
                         false);
        return;
    }
    if (final == 'n') {  // device status: 0 is "ready", 3 "malfunction"; both answer the query
        if (n[0] == 0 || n[0] == 3)
            add(events, InputKind::status_report, n[0]);
        return;
    }
    if (final == 'R' && n.size() == 2) {  // the cursor's place; the host tells it from Ctrl+F3 and the like
        add(events, InputKind::position_report, n[0], n[1]);
        return;
    }
    // A letter key, perhaps with a modifier parameter ("1;5C"), which is ignored.
    if (params.empty() || n[0] == 1)
        for (const LetterKey& k : LETTER_KEYS)
            if (k.letter == final)
                add_scan(events, k.scan, k.arrow);
}

enum class Parse { done, waiting, broken };

// Tries to finish the sequence in pending (which starts with ESC [).
// On broken, at is where the bytes that do not belong start.
Parse parse_csi(const std::string& s, std::vector<InputEvent>& events, size_t& at)
{
    for (at = 2; at < s.size(); at++) {
        auto c = static_cast<uint8_t>(s[at]);
        if (c >= 0x20 && c <= 0x3F)
            continue;  // parameters and intermediates
        if (c < 0x40 || c > 0x7E)
            return Parse::broken;
        std::string params = s.substr(2, at - 2);
        if (c == 'M' && params.empty()) {  // old mouse report: three raw bytes follow
            if (s.size() < at + 1 + LEGACY_MOUSE_BYTES)
                return Parse::waiting;
            int x = static_cast<uint8_t>(s[at + 2]) - LEGACY_MOUSE_OFFSET;
            int y = static_cast<uint8_t>(s[at + 3]) - LEGACY_MOUSE_OFFSET;
            add(events, InputKind::mouse, 0, x, y);
            return Parse::done;
        }
        if (c == '[' && params.empty()) {  // Linux console F1..F5: ESC [ [ A..E
            if (s.size() < at + 2)
                return Parse::waiting;
            if (char k = s[at + 1]; k >= 'A' && k <= 'E')
                add(events, InputKind::extended_key, SCANS_F1.plain + (k - 'A'));
            return Parse::done;
        }
        csi_sequence(params, static_cast<char>(c), events);
        return Parse::done;
    }
    return Parse::waiting;
}

// Tries to make sense of pending; returns whether it was used up. Bytes
// that turn out not to belong to the sequence are left in rest.
bool parse_pending(std::string& pending, std::string& rest, std::vector<InputEvent>& events)
{
    if (static_cast<uint8_t>(pending[0]) >= FIRST_BEYOND_ASCII)
        return wide_character(pending, rest, events);
    if (pending[0] != ESC) {
        plain_byte(static_cast<uint8_t>(pending[0]), events);
        rest = pending.substr(1);
        return true;
    }
    if (pending.size() == 1)
        return false;
    char second = pending[1];
    if (second == '[') {
        size_t at = 0;
        switch (parse_csi(pending, events, at)) {
        case Parse::done:
            return true;
        case Parse::broken:
            rest = pending.substr(at);
            return true;
        case Parse::waiting:
            return false;
        }
    }
    if (second == 'O') {  // ESC O x: arrows and F1..F4 in the keypad's application mode
        if (pending.size() < 3)
            return false;
        for (const LetterKey& k : LETTER_KEYS)
            if (k.letter == pending[2])
                add_scan(events, k.scan, k.arrow);
        return true;
    }
    auto b = static_cast<uint8_t>(second);
    if (b >= FIRST_PRINTABLE && b <= LAST_PRINTABLE) {
        alt_key(second, events);
        return true;
    }
    // ESC before another ESC, a control byte or a byte of a wider character:
    // the ESC key, then that byte as itself.
    add(events, InputKind::key, ESC);
    rest = pending.substr(1);
    return true;
}

}  // namespace

void decode_input(InputDecoder& decoder, const char* bytes, size_t size, std::vector<InputEvent>& events)
{
    std::string queue(bytes, size);
    for (size_t i = 0; i < queue.size(); i++) {
        decoder.pending += queue[i];
        std::string rest;
        if (parse_pending(decoder.pending, rest, events)) {
            decoder.pending.clear();
            queue.insert(i + 1, rest);
        } else if (decoder.pending.size() > LONGEST_SEQUENCE) {
            decoder.pending.clear();
        }
    }
}

bool decoder_waiting(const InputDecoder& decoder) { return !decoder.pending.empty(); }

void decode_timeout(InputDecoder& decoder, std::vector<InputEvent>& events)
{
    if (decoder.pending.size() == 1 && decoder.pending[0] == ESC)
        add(events, InputKind::key, ESC);
    if (!decoder.pending.empty() && static_cast<uint8_t>(decoder.pending[0]) >= FIRST_BEYOND_ASCII)
        for (char b : decoder.pending)
            add_text(events, std::string(1, b));
    decoder.pending.clear();
}
