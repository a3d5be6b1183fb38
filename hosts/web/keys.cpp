// Browser keys as DOS key codes.
#include "hosts/web/keys.h"

#include <cstring>

#include "hosts/common/dos_keys.h"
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
    {"F1", SCANS_F1},             {"F2", SCANS_F2},             {"F3", SCANS_F3},
    {"F4", SCANS_F4},             {"F6", SCANS_F6},             {"F7", SCANS_F7},
    {"F8", SCANS_F8},             {"F9", SCANS_F9},             {"F10", SCANS_F10},
    {"Home", SCANS_HOME},         {"ArrowUp", SCANS_UP},        {"PageUp", SCANS_PAGE_UP},
    {"ArrowLeft", SCANS_LEFT},    {"ArrowRight", SCANS_RIGHT},  {"End", SCANS_END},
    {"ArrowDown", SCANS_DOWN},    {"PageDown", SCANS_PAGE_DOWN}, {"Insert", SCANS_INSERT},
    {"Delete", SCANS_DELETE},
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
    bool arrow = scan == SCAN_UP || scan == SCAN_LEFT || scan == SCAN_RIGHT || scan == SCAN_DOWN;
    return arrow ? scan : 0;
}
