// Browser keys as DOS key codes.
#include "hosts/web/keys.h"

#include <cstring>

#include "hosts/shared/dos_keys.h"
#include "platform/code_page.h"

namespace {

constexpr char32_t FIRST_PRINTABLE = 0x20;
constexpr char32_t DELETE = 0x7F;

// A key without a character and its scan codes.
struct ExtendedKey {
    const char* key;  // the keydown's `key` value
    ScanCodes codes;
};

// F5, F11 and F12 are left out: the browser's reload, fullscreen and tools.
constexpr ExtendedKey EXTENDED_KEYS[] = {
    {"F1", {0x3B, 0x54, 0x5E, 0x68}},         {"F2", {0x3C, 0x55, 0x5F, 0x69}},
    {"F3", {0x3D, 0x56, 0x60, 0x6A}},         {"F4", {0x3E, 0x57, 0x61, 0x6B}},
    {"F6", {0x40, 0x59, 0x63, 0x6D}},         {"F7", {0x41, 0x5A, 0x64, 0x6E}},
    {"F8", {0x42, 0x5B, 0x65, 0x6F}},         {"F9", {0x43, 0x5C, 0x66, 0x70}},
    {"F10", {0x44, 0x5D, 0x67, 0x71}},        {"Home", {0x47, 0x47, 0x77, 0x97}},
    {"ArrowUp", {0x48, 0x48, 0x8D, 0x98}},    {"PageUp", {0x49, 0x49, 0x84, 0x99}},
    {"ArrowLeft", {0x4B, 0x4B, 0x73, 0x9B}},  {"ArrowRight", {0x4D, 0x4D, 0x74, 0x9D}},
    {"End", {0x4F, 0x4F, 0x75, 0x9F}},        {"ArrowDown", {0x50, 0x50, 0x91, 0xA0}},
    {"PageDown", {0x51, 0x51, 0x76, 0xA1}},   {"Insert", {0x52, 0x52, 0x92, 0xA2}},
    {"Delete", {0x53, 0x53, 0x93, 0xA3}},
};

// Whether key is one printable character, not a name ("Shift", "Dead").
bool single_character(const char* key)
{
    size_t left = std::strlen(key);
    char32_t c;
    size_t length = decode_utf8(reinterpret_cast<const unsigned char*>(key), left, c);
    return length > 0 && length == left && c >= FIRST_PRINTABLE && c != DELETE;
}

}  // namespace

std::string typed_text(const char* key, const KeyModifiers& mods)
{
    // Ctrl with a character is a browser shortcut, unless Alt is held too:
    // that is AltGr on many keyboards, which types the character.
    if (mods.meta || (mods.ctrl && !mods.alt) || !single_character(key))
        return "";
    return key;
}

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
            return {KEY_EXTENDED, scan_code_for(e.codes, mods.shift, mods.ctrl, mods.alt)};
    return {};
}

uint8_t arrow_scan(const std::vector<uint8_t>& codes)
{
    if (codes.size() != 2 || codes[0] != KEY_EXTENDED)
        return 0;
    uint8_t scan = codes[1];
    bool arrow = scan == SCAN_ARROW_UP || scan == SCAN_ARROW_LEFT || scan == SCAN_ARROW_RIGHT || scan == SCAN_ARROW_DOWN;
    return arrow ? scan : 0;
}
