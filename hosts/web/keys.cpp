// Browser keys as DOS key codes.
#include "hosts/web/keys.h"

#include <cstring>

#include "platform/code_page.h"

namespace {

constexpr uint8_t KEY_EXTENDED = 0;  // a key without a character: 0, then its scan code
constexpr uint8_t KEY_ESCAPE = 27;
constexpr uint8_t KEY_ENTER = 13;
constexpr uint8_t KEY_BACKSPACE = 8;
constexpr uint8_t KEY_TAB = 9;
constexpr uint8_t SCAN_SHIFT_TAB = 0x0F;

// The scan codes a key gives alone and with Shift, Ctrl or Alt held.
struct ExtendedKey {
    const char* key;  // the keydown's `key` value
    uint8_t plain, shift, ctrl, alt;
};

// F5, F11 and F12 are left out: the browser's reload, fullscreen and tools.
constexpr ExtendedKey EXTENDED_KEYS[] = {
    {"F1", 0x3B, 0x54, 0x5E, 0x68},         {"F2", 0x3C, 0x55, 0x5F, 0x69},
    {"F3", 0x3D, 0x56, 0x60, 0x6A},         {"F4", 0x3E, 0x57, 0x61, 0x6B},
    {"F6", 0x40, 0x59, 0x63, 0x6D},         {"F7", 0x41, 0x5A, 0x64, 0x6E},
    {"F8", 0x42, 0x5B, 0x65, 0x6F},         {"F9", 0x43, 0x5C, 0x66, 0x70},
    {"F10", 0x44, 0x5D, 0x67, 0x71},        {"Home", 0x47, 0x47, 0x77, 0x97},
    {"ArrowUp", 0x48, 0x48, 0x8D, 0x98},    {"PageUp", 0x49, 0x49, 0x84, 0x99},
    {"ArrowLeft", 0x4B, 0x4B, 0x73, 0x9B},  {"ArrowRight", 0x4D, 0x4D, 0x74, 0x9D},
    {"End", 0x4F, 0x4F, 0x75, 0x9F},        {"ArrowDown", 0x50, 0x50, 0x91, 0xA0},
    {"PageDown", 0x51, 0x51, 0x76, 0xA1},   {"Insert", 0x52, 0x52, 0x92, 0xA2},
    {"Delete", 0x53, 0x53, 0x93, 0xA3},
};

uint8_t scan_code_for(const ExtendedKey& e, const KeyModifiers& mods)
{
    if (mods.alt)
        return e.alt;
    if (mods.ctrl)
        return e.ctrl;
    if (mods.shift)
        return e.shift;
    return e.plain;
}

// The one character of key, or -1 when key is a name ("Shift", "Dead").
char32_t single_character(const char* key)
{
    size_t left = std::strlen(key);
    char32_t c;
    size_t length = decode_utf8(reinterpret_cast<const unsigned char*>(key), left, c);
    return length > 0 && length == left ? c : static_cast<char32_t>(-1);
}

}  // namespace

std::vector<uint8_t> dos_codes_for_key(const char* key, const KeyModifiers& mods)
{
    if (mods.meta)
        return {};
    if (std::strcmp(key, "Escape") == 0)
        return {KEY_ESCAPE};
    if (std::strcmp(key, "Enter") == 0)
        return mods.alt ? std::vector<uint8_t>{} : std::vector<uint8_t>{KEY_ENTER};  // Alt+Enter is fullscreen
    if (std::strcmp(key, "Backspace") == 0)
        return {KEY_BACKSPACE};
    if (std::strcmp(key, "Tab") == 0)
        return mods.shift ? std::vector<uint8_t>{KEY_EXTENDED, SCAN_SHIFT_TAB} : std::vector<uint8_t>{KEY_TAB};
    for (const ExtendedKey& e : EXTENDED_KEYS)
        if (std::strcmp(key, e.key) == 0)
            return {KEY_EXTENDED, scan_code_for(e, mods)};
    // Ctrl with a character is a browser shortcut, unless Alt is held too:
    // that is AltGr on many keyboards, which types the character.
    if (mods.ctrl && !mods.alt)
        return {};
    char32_t c = single_character(key);
    if (c == static_cast<char32_t>(-1))
        return {};
    int code = codepage_437_code(c);
    if (code <= 0)
        return {};
    return {static_cast<uint8_t>(code)};
}

uint8_t arrow_scan(const std::vector<uint8_t>& codes)
{
    if (codes.size() != 2 || codes[0] != KEY_EXTENDED)
        return 0;
    uint8_t scan = codes[1];
    bool arrow = scan == SCAN_ARROW_UP || scan == SCAN_ARROW_LEFT || scan == SCAN_ARROW_RIGHT || scan == SCAN_ARROW_DOWN;
    return arrow ? scan : 0;
}

std::vector<uint8_t> dos_codes_for_text(const char* utf8)
{
    std::vector<uint8_t> codes;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    for (size_t left = std::strlen(utf8); left > 0;) {
        char32_t c;
        size_t length = decode_utf8(p, left, c);
        if (length == 0) {
            length = 1;  // a stray byte types nothing
        } else if (c == '\n') {
            codes.push_back(KEY_ENTER);
        } else if (int code = codepage_437_code(c); code > 0) {
            codes.push_back(static_cast<uint8_t>(code));
        }
        p += length;
        left -= length;
    }
    return codes;
}
