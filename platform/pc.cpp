// The virtual PC's own state and services; hosts only show it and feed it.
#include "platform/pc.h"

#include <cstring>

#include "platform/code_page.h"
#include "platform/pc_host.h"

uint8_t pc_display_ram[PC_DISPLAY_BYTES];
const Host* pc_host;
void (*pc_error_output)(const char* text);
std::string pc_current_folder;
TextScreen pc_text_screen;
int pc_video_mode;
uint8_t pc_dac[DAC_ENTRIES][3];

namespace {

constexpr int MOUSE_COUNT_MIN = -32768;
constexpr int MOUSE_COUNT_MAX = 32767;
constexpr int DAC_COMPONENTS = 3;

// Keyboard queue, a ring of DOS key codes; written by pc_push_key and
// pc_push_typed, read by pc_read_key. Beside each code, the bytes the host
// got for a typed character (none for a plain key).
uint8_t key_queue[KEY_QUEUE_SIZE];
char key_text[KEY_QUEUE_SIZE][MAX_CHARACTER_BYTES];
uint8_t key_text_size[KEY_QUEUE_SIZE];
int key_head;
int key_length;

// Mouse motion counters since the last read; written by hosts, read by pc_read_mouse.
int32_t mouse_horizontal;
int32_t mouse_vertical;
// Reads of the mouse so far; counted by pc_read_mouse.
uint64_t mouse_reads;

// The status the run ends with; written by pc_set_exit_status.
int exit_status;

// DAC write state: the entry being written and which component comes next.
int dac_index;
int dac_component;

int32_t saturate_count(int64_t value)
{
    if (value < MOUSE_COUNT_MIN)
        return MOUSE_COUNT_MIN;
    if (value > MOUSE_COUNT_MAX)
        return MOUSE_COUNT_MAX;
    return static_cast<int32_t>(value);
}

}  // namespace

const char* pc_host_help_keys() { return pc_host && pc_host->help_keys ? pc_host->help_keys : ""; }

void pc_set_exit_status(int status) { exit_status = status; }

int pc_exit_status() { return exit_status; }

void pc_set_video_mode(int mode)
{
    pc_video_mode = mode;
    text_screen_clear();
    std::memset(pc_display_ram, 0, sizeof pc_display_ram);
    if (pc_host && pc_host->video_mode_changed)
        pc_host->video_mode_changed(mode);
}

void pc_port_write(uint16_t port, uint8_t value)
{
    if (port == PORT_DAC_WRITE_INDEX) {
        dac_index = value;
        dac_component = 0;
    } else if (port == PORT_DAC_DATA) {
        pc_dac[dac_index][dac_component] = value & DAC_COMPONENT_MASK;
        if (++dac_component == DAC_COMPONENTS) {
            dac_component = 0;
            dac_index = (dac_index + 1) % DAC_ENTRIES;
        }
    }
    // Any other port is accepted and does nothing.
    if (pc_host && pc_host->port_written)
        pc_host->port_written(port, value);
}

void pc_present_frame(const uint8_t* frame)
{
    std::memcpy(pc_display_ram, frame, PC_DISPLAY_BYTES);
    if (pc_host && pc_host->frame_presented)
        pc_host->frame_presented();
}

void pc_read_mouse(int16_t* horizontal, int16_t* vertical)
{
    *horizontal = static_cast<int16_t>(mouse_horizontal);
    *vertical = static_cast<int16_t>(mouse_vertical);
    mouse_horizontal = 0;
    mouse_vertical = 0;
    mouse_reads++;
}

uint64_t pc_mouse_reads() { return mouse_reads; }

void pc_add_mouse_motion(int32_t horizontal, int32_t vertical)
{
    mouse_horizontal = saturate_count(static_cast<int64_t>(mouse_horizontal) + horizontal);
    mouse_vertical = saturate_count(static_cast<int64_t>(mouse_vertical) + vertical);
}

void pc_push_key(uint8_t code) { pc_push_typed(code, nullptr, 0); }

bool pc_push_typed(uint8_t code, const char* bytes, size_t size)
{
    if (key_length == KEY_QUEUE_SIZE || size > MAX_CHARACTER_BYTES)
        return false;
    int at = (key_head + key_length) % KEY_QUEUE_SIZE;
    key_queue[at] = code;
    if (size > 0)
        std::memcpy(key_text[at], bytes, size);
    key_text_size[at] = static_cast<uint8_t>(size);
    key_length++;
    return true;
}

int pc_keys_waiting() { return key_length; }

void pc_reset_input()
{
    key_head = 0;
    key_length = 0;
    mouse_horizontal = 0;
    mouse_vertical = 0;
}

bool pc_key_available()
{
    if (pc_host && pc_host->input_tick)
        pc_host->input_tick();
    return key_length > 0;
}

int pc_read_key() { return pc_read_typed(nullptr, nullptr); }

int pc_read_typed(char* bytes, size_t* size)
{
    if (size)
        *size = 0;
    while (key_length == 0) {
        if (!pc_host || !pc_host->wait_for_key)
            return 0;  // nothing can ever arrive
        pc_host->wait_for_key();
    }
    uint8_t code = key_queue[key_head];
    if (bytes && size) {
        *size = key_text_size[key_head];
        std::memcpy(bytes, key_text[key_head], *size);
    }
    key_head = (key_head + 1) % KEY_QUEUE_SIZE;
    key_length--;
    return code;
}

void pc_console_write(const char* text)
{
    text_screen_write(text);
    if (pc_host && pc_host->console_written)
        pc_host->console_written(text);
}

void pc_error_write(const char* text)
{
    pc_console_write(text);
    if (pc_error_output)
        pc_error_output(text);
}

size_t pc_read_line(char* buffer, size_t size)
{
    if (pc_host && pc_host->read_line)
        return pc_host->read_line(buffer, size);
    return pc_edit_line(buffer, size);
}

int pc_run_command(const char* command_line)
{
    if (std::strcmp(command_line, "dir *.v10 /w/p") == 0)
        return run_directory_listing();
    if (std::strcmp(command_line, "pause") == 0)
        return run_pause();
    return 1;  // the interpreter knows no other command
}
