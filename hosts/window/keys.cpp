// Desktop keys as DOS key codes.
#include "hosts/window/keys.h"

#include "hosts/shared/dos_keys.h"

namespace {

// A key without a character and its scan codes.
struct ExtendedKey {
    SDL_Keycode key;
    ScanCodes codes;
};

constexpr ExtendedKey EXTENDED_KEYS[] = {
    {SDLK_F1, {0x3B, 0x54, 0x5E, 0x68}},     {SDLK_F2, {0x3C, 0x55, 0x5F, 0x69}},
    {SDLK_F3, {0x3D, 0x56, 0x60, 0x6A}},     {SDLK_F4, {0x3E, 0x57, 0x61, 0x6B}},
    {SDLK_F5, {0x3F, 0x58, 0x62, 0x6C}},     {SDLK_F6, {0x40, 0x59, 0x63, 0x6D}},
    {SDLK_F7, {0x41, 0x5A, 0x64, 0x6E}},     {SDLK_F8, {0x42, 0x5B, 0x65, 0x6F}},
    {SDLK_F9, {0x43, 0x5C, 0x66, 0x70}},     {SDLK_F10, {0x44, 0x5D, 0x67, 0x71}},
    {SDLK_F11, {0x85, 0x87, 0x89, 0x8B}},    {SDLK_F12, {0x86, 0x88, 0x8A, 0x8C}},
    {SDLK_HOME, {0x47, 0x47, 0x77, 0x97}},   {SDLK_UP, {0x48, 0x48, 0x8D, 0x98}},
    {SDLK_PAGEUP, {0x49, 0x49, 0x84, 0x99}}, {SDLK_LEFT, {0x4B, 0x4B, 0x73, 0x9B}},
    {SDLK_RIGHT, {0x4D, 0x4D, 0x74, 0x9D}},  {SDLK_END, {0x4F, 0x4F, 0x75, 0x9F}},
    {SDLK_DOWN, {0x50, 0x50, 0x91, 0xA0}},   {SDLK_PAGEDOWN, {0x51, 0x51, 0x76, 0xA1}},
    {SDLK_INSERT, {0x52, 0x52, 0x92, 0xA2}}, {SDLK_DELETE, {0x53, 0x53, 0x93, 0xA3}},
};

// The keypad with Num Lock off acts as the cursor keys.
struct KeypadKey {
    SDL_Keycode keypad, cursor;
};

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
        if (key.mod & KMOD_SHIFT)
            return {KEY_EXTENDED, SCAN_SHIFT_TAB};
        return {KEY_TAB};
    default:
        break;
    }
    SDL_Keycode sym = key.sym;
    if (!(key.mod & KMOD_NUM))
        for (const KeypadKey& k : KEYPAD_KEYS)
            if (sym == k.keypad)
                sym = k.cursor;
    for (const ExtendedKey& e : EXTENDED_KEYS)
        if (sym == e.key)
            return {KEY_EXTENDED, scan_code_for(e.codes, key.mod & KMOD_SHIFT, key.mod & KMOD_CTRL, key.mod & KMOD_ALT)};
    return {};
}
