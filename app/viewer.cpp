// Start-up order, the help screen and the frame loop with its two keys.
#include "app/viewer.h"

#include "app/camera.h"
#include "display/video.h"
#include "pipeline/pipeline.h"
#include "platform/pc.h"
#include "scene/trig.h"
#include "scene/v10.h"

int quit_requested;

namespace {
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_HELP = '?';
constexpr int KEY_CODE_MASK = 0xFF;
// The help screen's "Press any key" line, after which nothing else is written.
constexpr int HELP_PROMPT_LINE = 5;
// A write the original made after entering graphics; nothing depends on it.
constexpr uint16_t PORT_MISC_OUTPUT = 0x2C2;
constexpr uint8_t MISC_OUTPUT_VALUE = 0x63;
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
    build_row_table();
    build_trig_tables();
    init_camera();
    load_model();
    compute_face_normals();
    init_light();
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

// One pass: at most one key, the camera, one frame. The pass that reads
// ESC still moves the camera and draws before the loop ends.
void run_viewer()
{
    init_display();
    pc_port_write(PORT_MISC_OUTPUT, MISC_OUTPUT_VALUE);
    render_frame();
    while (!quit_requested) {
        if (pc_key_available()) {
            int key = pc_read_key() & KEY_CODE_MASK;
            if (key == KEY_ESCAPE)
                quit_requested = 1;
            else if (key == KEY_HELP)
                show_help();
        }
        update_camera();
        render_frame();
    }
}
