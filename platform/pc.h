// The PC services the program runs on: video modes, I/O ports, display
// memory, the mouse, the keyboard, the console and the command interpreter.
// This is the only way the rest of the program reaches the host.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int VIDEO_MODE_TEXT = 0x03;      // 80x25 colour text
constexpr int VIDEO_MODE_GRAPHICS = 0x13;  // 320x200, 256 colours

// The two modes' screens: text mode's cells, graphics mode's pixels (one
// palette index each, row by row).
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
constexpr int GRAPHICS_WIDTH = 320;
constexpr int GRAPHICS_HEIGHT = 200;
constexpr size_t PC_DISPLAY_BYTES = size_t{GRAPHICS_WIDTH} * GRAPHICS_HEIGHT;

// The VGA shows both modes at 70.086 frames a second (a 25.175 MHz dot
// clock over 800 x 449 dots); a host that paces the program presents at
// this rate.
constexpr double VGA_REFRESH_HZ = 70.086;

constexpr uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t PORT_DAC_DATA = 0x3C9;

// Graphics-mode display memory; pixel (x, y) is byte y * GRAPHICS_WIDTH + x.
extern uint8_t pc_display_ram[PC_DISPLAY_BYTES];

// Sets a BIOS video mode; the screen is cleared either way.
void pc_set_video_mode(int mode);

// Writes one byte to an I/O port; the DAC ports change the palette at once.
void pc_port_write(uint16_t port, uint8_t value);

// The block copy of a finished frame into display memory; tells the host
// that a complete frame is on screen.
void pc_present_frame(const uint8_t* frame);

// Mouse motion since the last read, right and down positive; restarts both.
void pc_read_mouse(int16_t* horizontal, int16_t* vertical);

// True while a key waits; never waits, consumes nothing.
bool pc_key_available();

// Waits for a key and returns its code 0..255 without echo.
int pc_read_key();

// Writes text to the console unchanged; "\n" ends a line.
void pc_console_write(const char* text);

// Writes text to the standard error handle: the console shows it like any
// output, and a host with a standard error of its own gets it there too.
void pc_error_write(const char* text);

// Reads one typed line without its line end. Stores at most size - 1 bytes
// and a terminating zero; returns the length of the whole line.
size_t pc_read_line(char* buffer, size_t size);

// Runs a command line in the program's own interpreter ("dir *.v10 /w/p",
// "pause"); 0 means success.
int pc_run_command(const char* command_line);

// The keys the host adds of its own (a brake, captures, fullscreen), as
// lines for the help screen; "" when it has none.
const char* pc_host_help_keys();

// The status the run ends with, as DOS's terminate call passes it: 0 until
// the program sets another. A host that ends the run early (a closed
// window) ends with it too.
void pc_set_exit_status(int status);
int pc_exit_status();

// The file that opening a name finds, as the PC's file system finds it:
// trailing spaces are dropped, and when nothing has exactly that name but
// one entry of its folder matches it ignoring letter case, that entry.
// Writes the path to open into path; false when it does not fit.
bool pc_find_file(const char* name, char* path, size_t size);
