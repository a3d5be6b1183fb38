// The host's side of the virtual PC, seen by the hosts that show it: the
// text screen, the DAC, the input queues, and the hooks a host fills in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pc.h"

constexpr int DAC_ENTRIES = 256;
constexpr int DAC_COMPONENT_MASK = 0x3F;  // the DAC keeps 6 bits per component
constexpr int KEY_QUEUE_SIZE = 256;

// What a host does for the PC. Every hook may be null, meaning "nothing".
struct Host {
    const char* name;
    // After a mode change (the screen has been cleared).
    void (*video_mode_changed)(int mode);
    // After console output has reached the text screen.
    void (*console_written)(const char* text);
    // After a finished frame has been copied into display memory.
    void (*frame_presented)();
    // The program is about to test for a key: a slice of time passes.
    void (*input_tick)();
    // The program waits for a key and the queue is empty: deliver at least
    // one key (or end the program).
    void (*wait_for_key)();
    // Reads one line itself instead of the key-driven line editor.
    size_t (*read_line)(char* buffer, size_t size);
    // Restores whatever the host changed; runs once at exit.
    void (*shut_down)();
    // After a byte has been written to an I/O port.
    void (*port_written)(uint16_t port, uint8_t value);
    // The host's own keys, for the help screen: whole lines, each ending in
    // "\n"; null for none.
    const char* help_keys;
};

// The host in charge; chosen once at start-up.
extern const Host* pc_host;

// The PC's current folder: the one the listing shows and typed names are
// found in; empty for the process's own. Set by a host at start-up,
// cleared when it shuts down.
extern std::string pc_current_folder;

// Where the standard error handle goes besides the console (DOS shows it
// there like any output); null for nowhere else. Set by a host that has a
// standard error of its own, cleared when it shuts down.
extern void (*pc_error_output)(const char* text);

// The 80x25 text screen: characters only, grey on black.
struct TextScreen {
    uint8_t cells[TEXT_ROWS][TEXT_COLUMNS];
    int cursor_row;
    int cursor_column;
};

// Text mode's screen; written by console output and mode changes.
extern TextScreen pc_text_screen;
// The current BIOS video mode; written by pc_set_video_mode.
extern int pc_video_mode;
// The DAC's 256 colours, 6 bits per component; written through the ports.
extern uint8_t pc_dac[DAC_ENTRIES][3];

// Adds a key code to the keyboard queue (dropped when the queue is full).
void pc_push_key(uint8_t code);
// Adds a typed character: the code the program reads, and the bytes the host
// got for it (at most MAX_CHARACTER_BYTES), which line input keeps as the
// character. False when the queue is full and nothing was added.
bool pc_push_typed(uint8_t code, const char* bytes, size_t size);
// Reads a key as pc_read_key does, and the bytes typed for it (size 0 for a
// plain key); bytes has room for MAX_CHARACTER_BYTES.
int pc_read_typed(char* bytes, size_t* size);
// Reads of the mouse counters so far: a host that knows what it delivered
// sees from it what the program has taken.
uint64_t pc_mouse_reads();
// Number of key codes waiting.
int pc_keys_waiting();
// Adds host motion to the mouse counters, saturating at the 16-bit limits.
void pc_add_mouse_motion(int32_t horizontal, int32_t vertical);
// Empties the key queue and the mouse counters (tests only).
void pc_reset_input();

// Writes text into the text screen only (what console output does first).
void text_screen_write(const char* text);
// Clears the text screen and puts the cursor at the top left.
void text_screen_clear();

// The line editor on the key queue: echoes, Backspace edits, Enter ends.
size_t pc_edit_line(char* buffer, size_t size);

// Runs the listing command; its lines go through console output.
int run_directory_listing();
// The pause command: "Press any key to continue . . .", then one whole key.
int run_pause();
