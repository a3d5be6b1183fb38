// Handing input to the PC, with the record and the rates kept up to date.
#include "hosts/common/input_to_pc.h"

#include "hosts/common/dos_keys.h"
#include "hosts/common/record.h"
#include "platform/code_page.h"
#include "platform/flight_readout.h"
#include "platform/pc_host.h"

namespace {
// The camera's rates step every 32 counts: an arrow key is one step.
constexpr int32_t COUNTS_PER_ARROW = 32;
// The mirror of the program's rates; written by every delivery of motion.
MouseRates rates;
}  // namespace

void start_delivery()
{
    rates = MouseRates();
    rates.reads = pc_mouse_reads();
}

void deliver_key(uint8_t code)
{
    if (pc_push_typed(code, nullptr, 0))
        record_key(code);
}

void deliver_text(const char* bytes, size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t at = 0; at < size;) {
        uint8_t code;
        size_t length = next_character(p + at, size - at, code);
        if (pc_push_typed(code, bytes + at, length))
            record_key(code);
        at += length;
    }
}

void deliver_motion(int32_t horizontal, int32_t vertical)
{
    if (horizontal == 0 && vertical == 0)
        return;
    follow_reads(rates, pc_mouse_reads());
    pc_add_mouse_motion(horizontal, vertical);
    note_delivered(rates, horizontal, vertical);
    record_motion(horizontal, vertical);
}

void deliver_arrow_motion(uint8_t scan)
{
    int32_t horizontal = scan == SCAN_LEFT ? -COUNTS_PER_ARROW : scan == SCAN_RIGHT ? COUNTS_PER_ARROW : 0;
    int32_t vertical = scan == SCAN_UP ? -COUNTS_PER_ARROW : scan == SCAN_DOWN ? COUNTS_PER_ARROW : 0;
    deliver_motion(horizontal, vertical);
}

// The climb is the program's own, so the brake asks it to stop with a key,
// when it climbs or a key not read yet may make it climb.
void deliver_brake()
{
    if (pc_flight_readout().climb != 0 || pc_keys_waiting() > 0) {
        deliver_key(KEY_EXTENDED);
        deliver_key(SCAN_CENTRE);
    }
    follow_reads(rates, pc_mouse_reads());
    int32_t horizontal, vertical;
    brake_motion(rates, horizontal, vertical);
    deliver_motion(horizontal, vertical);
}

void play_replay_slice(const ReplaySlice* slice)
{
    if (!slice) {
        deliver_key(KEY_ESCAPE);
        return;
    }
    for (uint8_t key : slice->keys)
        deliver_key(key);
    deliver_motion(slice->horizontal, slice->vertical);
}

const MouseRates& delivered_rates()
{
    follow_reads(rates, pc_mouse_reads());
    return rates;
}
