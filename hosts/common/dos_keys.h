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

// The scan codes of the F-keys and the cursor keys, which the hosts deliver.
constexpr ScanCodes SCANS_F1 = {0x3B, 0x54, 0x5E, 0x68};
constexpr ScanCodes SCANS_F2 = {0x3C, 0x55, 0x5F, 0x69};
constexpr ScanCodes SCANS_F3 = {0x3D, 0x56, 0x60, 0x6A};
constexpr ScanCodes SCANS_F4 = {0x3E, 0x57, 0x61, 0x6B};
constexpr ScanCodes SCANS_F5 = {0x3F, 0x58, 0x62, 0x6C};
constexpr ScanCodes SCANS_F6 = {0x40, 0x59, 0x63, 0x6D};
constexpr ScanCodes SCANS_F7 = {0x41, 0x5A, 0x64, 0x6E};
constexpr ScanCodes SCANS_F8 = {0x42, 0x5B, 0x65, 0x6F};
constexpr ScanCodes SCANS_F9 = {0x43, 0x5C, 0x66, 0x70};
constexpr ScanCodes SCANS_F10 = {0x44, 0x5D, 0x67, 0x71};
constexpr ScanCodes SCANS_F11 = {0x85, 0x87, 0x89, 0x8B};
constexpr ScanCodes SCANS_F12 = {0x86, 0x88, 0x8A, 0x8C};
constexpr ScanCodes SCANS_HOME = {0x47, 0x47, 0x77, 0x97};
constexpr ScanCodes SCANS_UP = {0x48, 0x48, 0x8D, 0x98};
constexpr ScanCodes SCANS_PAGE_UP = {0x49, 0x49, 0x84, 0x99};
constexpr ScanCodes SCANS_LEFT = {0x4B, 0x4B, 0x73, 0x9B};
constexpr ScanCodes SCANS_RIGHT = {0x4D, 0x4D, 0x74, 0x9D};
constexpr ScanCodes SCANS_END = {0x4F, 0x4F, 0x75, 0x9F};
constexpr ScanCodes SCANS_DOWN = {0x50, 0x50, 0x91, 0xA0};
constexpr ScanCodes SCANS_PAGE_DOWN = {0x51, 0x51, 0x76, 0xA1};
constexpr ScanCodes SCANS_INSERT = {0x52, 0x52, 0x92, 0xA2};
constexpr ScanCodes SCANS_DELETE = {0x53, 0x53, 0x93, 0xA3};

// The arrow keys alone, which steer in graphics mode.
constexpr uint8_t SCAN_UP = SCANS_UP.plain;
constexpr uint8_t SCAN_LEFT = SCANS_LEFT.plain;
constexpr uint8_t SCAN_RIGHT = SCANS_RIGHT.plain;
constexpr uint8_t SCAN_DOWN = SCANS_DOWN.plain;

// The keypad's centre key, which no host sends as a key: the brake sends it
// to stop the program's climb (the mouse rates it stops by motion).
constexpr uint8_t SCAN_CENTRE = 0x4C;

// The scan code for the modifiers held: Alt counts before Ctrl, Ctrl before Shift.
constexpr uint8_t scan_code_for(const ScanCodes& codes, bool shift, bool ctrl, bool alt)
{
    return alt ? codes.alt : ctrl ? codes.ctrl : shift ? codes.shift : codes.plain;
}
