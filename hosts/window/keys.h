// What the PC's keyboard would deliver for the keys and text of the desktop.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <vector>

// DOS codes of a pressed key that types no character: ESC, Enter,
// Backspace, Tab, or 0 followed by a PC scan code (arrows, F-keys, Home, ...).
// Printable keys give nothing here: they arrive as text.
std::vector<uint8_t> dos_key_codes(const SDL_Keysym& key);
// Typed text arrives through deliver_text (hosts/common/input_to_pc.h).
