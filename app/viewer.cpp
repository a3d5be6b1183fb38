// Start-up order, the help screen and the frame loop with its two keys.
#include "app/viewer.h"

#include "app/mouse_camera.h"
#include "display/video.h"
#include "pipeline/pipeline.h"
#include "platform/pc.h"
#include "scene/v10.h"

int quit_requested;

namespace {
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_HELP = '?';
constexpr int KEY_CODE_MASK = 0xFF;
constexpr int KEY_EXTENDED = 0;  // a key without a character: 0, then its scan code
// The help screen's "Press any key" line, after which nothing else is written.
constexpr int HELP_PROMPT_LINE = 5;
// Written once graphics mode is on, as the frame loop starts. Nothing reads
// the port, so nothing depends on the write; the PC passes it to its host
// like any port write.
constexpr uint16_t PORT_MISC_OUTPUT = 0x2C2;
constexpr uint8_t MISC_OUTPUT_VALUE = 0x63;
// Set when the frame loop has read the 0 of an extended key, so the next
// code it reads is that key's scan code; written by the key test only.
bool scan_code_follows;

}  // namespace

const char* const BANNER_TEXTS[4] = {
    "\nSKYROAM - fly around a 3d city\n",
    "\nFor everyone who ever wanted to fly over the rooftops\n",
    "Written for Linux in C++, after a fixed-point renderer for the PC\n",
    "\n",
};

const char* const HELP_TEXTS[6] = {
    "HELP SCREEN\n===========\n\n",
    "Mouse left/right rotates camera on y axis\n",
    "Mouse forward/backward moves camera forward/backward\n",
    "? = this help screen\n",
    "ESC = quit\n",
    "\nPress any key to continue.\n",
};

int skyroam_main()
{
    pc_set_exit_status(0);
    pc_set_video_mode(VIDEO_MODE_TEXT);
    for (const char* text : BANNER_TEXTS)
        pc_console_write(text);
    init_camera();
    load_model();
    ready_scene();
    init_height_limits();
    show_help();
    run_viewer();
    pc_set_video_mode(VIDEO_MODE_TEXT);
    return pc_exit_status();
}

// The help screen's own lines, with the host's keys before the last one.
void show_help()
{
    pc_set_video_mode(VIDEO_MODE_TEXT);
    for (const char* text : HELP_TEXTS) {
        if (text == HELP_TEXTS[HELP_PROMPT_LINE])
            pc_console_write(pc_host_help_keys());
        pc_console_write(text);
    }
    pc_read_key();
    init_display();
}

// At most one key, without waiting. An extended key takes two passes: its
// 0, then its scan code, which is compared with ESC and "?" like any code
// and else may be a flight key.
void test_key()
{
    if (!pc_key_available())
        return;
    int key = pc_read_key() & KEY_CODE_MASK;
    bool scan_code = scan_code_follows;
    scan_code_follows = !scan_code && key == KEY_EXTENDED;
    if (key == KEY_ESCAPE)
        quit_requested = 1;
    else if (key == KEY_HELP)
        show_help();
    else if (scan_code)
        steer_camera(key);
}

// One pass: at most one key, the camera, one frame. The pass that reads
// ESC still moves the camera and draws before the loop ends.
void run_viewer()
{
    init_display();
    pc_port_write(PORT_MISC_OUTPUT, MISC_OUTPUT_VALUE);
    render_frame();
    while (!quit_requested) {
        test_key();
        update_camera();
        render_frame();
    }
}
