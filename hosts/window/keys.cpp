// Desktop keys as DOS key codes.
#include "hosts/window/keys.h"

#include "hosts/common/dos_keys.h"

namespace {

// A key without a character and its scan codes.
struct ExtendedKey {
    SDL_Keycode key;
    ScanCodes codes;
};

// A key missing from this table, and not handled by the switch in dos_key_codes, yields no codes
// at all.
constexpr ExtendedKey EXTENDED_KEYS[] = {
    {SDLK_F1, SCANS_F1},           {SDLK_F2, SCANS_F2},         {SDLK_F3, SCANS_F3},
    {SDLK_F4, SCANS_F4},           {SDLK_F5, SCANS_F5},         {SDLK_F6, SCANS_F6},
    {SDLK_F7, SCANS_F7},           {SDLK_F8, SCANS_F8},         {SDLK_F9, SCANS_F9},
    {SDLK_F10, SCANS_F10},         {SDLK_F11, SCANS_F11},       {SDLK_F12, SCANS_F12},
    {SDLK_HOME, SCANS_HOME},       {SDLK_UP, SCANS_UP},         {SDLK_PAGEUP, SCANS_PAGE_UP},
    {SDLK_LEFT, SCANS_LEFT},       {SDLK_RIGHT, SCANS_RIGHT},   {SDLK_END, SCANS_END},
    {SDLK_DOWN, SCANS_DOWN},       {SDLK_PAGEDOWN, SCANS_PAGE_DOWN}, {SDLK_INSERT, SCANS_INSERT},
    {SDLK_DELETE, SCANS_DELETE},
};

// The keypad with Num Lock off acts as the cursor keys.
struct KeypadKey {
    // The cursor value needs its own row in EXTENDED_KEYS, since the keypad key gets its scan
    // codes only through that second lookup.
    SDL_Keycode keypad, cursor;
};

// Keypad 5 has no row, so it gives nothing even with Num Lock off.
constexpr KeypadKey KEYPAD_KEYS[] = {
    {SDLK_KP_7, SDLK_HOME}, {SDLK_KP_8, SDLK_UP},       {SDLK_KP_9, SDLK_PAGEUP},
    {SDLK_KP_4, SDLK_LEFT}, {SDLK_KP_6, SDLK_RIGHT},    {SDLK_KP_1, SDLK_END},
    {SDLK_KP_2, SDLK_DOWN}, {SDLK_KP_3, SDLK_PAGEDOWN}, {SDLK_KP_0, SDLK_INSERT},
    {SDLK_KP_PERIOD, SDLK_DELETE},
};

}  // namespace

std::vector<uint8_t> dos_key_codes(const SDL_Keysym& key)
{
    switch (key.sym) {
    case SDLK_ESCAPE:
        return {KEY_ESCAPE};
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return {KEY_ENTER};
    case SDLK_BACKSPACE:
        return {KEY_BACKSPACE};
    case SDLK_TAB:
        // Tested before the plain Tab because the shifted key is a two-byte code; Ctrl and Alt
        // make no difference here.
        if (key.mod & KMOD_SHIFT)
            return {KEY_EXTENDED, SCAN_SHIFT_TAB};
        return {KEY_TAB};
    default:
        break;
    }
    SDL_Keycode sym = key.sym;
    // With Num Lock off, SDLK_KP_7 becomes SDLK_HOME and the search below finds SCANS_HOME. With
    // it on, the keypad symbol stays, matches no row and ends in the empty result.
    if (!(key.mod & KMOD_NUM))
        for (const KeypadKey& k : KEYPAD_KEYS)
            if (sym == k.keypad)
                sym = k.cursor;
    for (const ExtendedKey& e : EXTENDED_KEYS)
        if (sym == e.key)
            return {KEY_EXTENDED, scan_code_for(e.codes, key.mod & KMOD_SHIFT, key.mod & KMOD_CTRL, key.mod & KMOD_ALT)};
    return {};
}
