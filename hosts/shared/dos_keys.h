// The DOS key codes the hosts deliver: the keys with a code of their own,
// and the scan codes that follow a 0 for a key without a character.
#pragma once

#include <cstdint>

constexpr uint8_t KEY_EXTENDED = 0;  // a key without a character: 0, then its scan code
constexpr uint8_t KEY_BACKSPACE = 8;
constexpr uint8_t KEY_TAB = 9;
constexpr uint8_t KEY_ENTER = 13;
constexpr uint8_t KEY_ESCAPE = 27;
constexpr uint8_t SCAN_SHIFT_TAB = 0x0F;

// The scan codes a key gives alone and with Shift, Ctrl or Alt held.
struct ScanCodes {
    uint8_t plain, shift, ctrl, alt;
};

// The scan code for the modifiers held: Alt counts before Ctrl, Ctrl before Shift.
constexpr uint8_t scan_code_for(const ScanCodes& codes, bool shift, bool ctrl, bool alt)
{
    return alt ? codes.alt : ctrl ? codes.ctrl : shift ? codes.shift : codes.plain;
}
