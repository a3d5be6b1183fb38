// Browser keys as DOS key codes: a keydown's `key` value and its modifiers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/dos_keys.h"

// The modifiers held with a key.
struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false, meta = false;
};

// The text a keydown types: its `key` value (UTF-8) when that is one
// character and not a shortcut of the browser's (with Ctrl or Meta, unless
// Ctrl comes with Alt, which is AltGr); else "".
std::string typed_text(const char* key, const KeyModifiers& mods);

// The DOS key codes of a keydown of a key without a character: one code
// (ESC, Enter, Backspace, Tab), or 0 and a scan code. Empty for characters
// (typed_text has them), for what the PC has no key for and for what the
// browser keeps (Alt+Enter, F5, F11, F12, Meta), so those reach the page.
std::vector<uint8_t> dos_codes_for_key(const char* key, const KeyModifiers& mods);

// The scan code when codes are an arrow key (0, scan), else 0.
uint8_t arrow_scan(const std::vector<uint8_t>& codes);
