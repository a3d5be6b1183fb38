// Browser keys as DOS key codes: a keydown's `key` value and its modifiers.
#pragma once

#include <cstdint>
#include <vector>

// The modifiers held with a key.
struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false, meta = false;
};

// DOS scan codes of the arrow keys, which steer in graphics mode.
constexpr uint8_t SCAN_ARROW_UP = 0x48;
constexpr uint8_t SCAN_ARROW_LEFT = 0x4B;
constexpr uint8_t SCAN_ARROW_RIGHT = 0x4D;
constexpr uint8_t SCAN_ARROW_DOWN = 0x50;

// The DOS key codes of a keydown whose `key` value (UTF-8) is key: one
// code for a character, 0 and a scan code for a key without one. Empty for
// what the PC has no key for and for what the browser keeps (Ctrl and Meta
// shortcuts, F5, F11, F12), so those reach the browser.
std::vector<uint8_t> dos_codes_for_key(const char* key, const KeyModifiers& mods);

// The scan code when codes are an arrow key (0, scan), else 0.
uint8_t arrow_scan(const std::vector<uint8_t>& codes);

// Typed text (UTF-8) as code page 437 codes; characters it lacks type nothing.
std::vector<uint8_t> dos_codes_for_text(const char* utf8);
