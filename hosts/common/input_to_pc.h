// What a host hands to the PC, keys, typed text and mouse motion, noted in
// the record (SKYROAM_RECORD) and in the mirror of the program's rates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hosts/common/rates.h"
#include "hosts/common/replay.h"

// Starts afresh: the program's rates at 0, nothing delivered.
void start_delivery();

// A key code; dropped when the key queue is full.
void deliver_key(uint8_t code);

// Typed text (UTF-8, or bytes that are not), character by character: each
// as its code page code, keeping what was typed for line input.
void deliver_text(const char* bytes, size_t size);

// Mouse motion counts.
void deliver_motion(int32_t horizontal, int32_t vertical);

// An arrow key while flying (scan is one of the SCAN_* arrows): one step
// of the camera's rates in its direction, as mouse motion.
void deliver_arrow_motion(uint8_t scan);

// The motion that stops the camera: both rates are 0 after the next read;
// and the key that stops its climb, when it may be climbing.
void deliver_brake();

// One slice of a replay, as the headless host plays it at each key test and
// key wait: its keys, then its motion; null once the replay is used up,
// which is ESC in every slice from then on.
void play_replay_slice(const ReplaySlice* slice);

// The program's rates as far as the host knows them now.
const MouseRates& delivered_rates();
