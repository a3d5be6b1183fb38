// Screenshots of the window and the terminal.
#include "hosts/common/screenshot.h"

#include <string>
#include <unistd.h>

#include "hosts/common/captures.h"
#include "hosts/common/console_text.h"
#include "media/png.h"
#include "hosts/common/screen_picture.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

// The lowest screenshot number that may be free; moved on by each claim.
int next_screenshot = 1;
// The text screen as palette indices; drawn for a text-mode screenshot.
uint8_t text_pixels[TEXT_PIXEL_WIDTH * TEXT_PIXEL_HEIGHT];

}  // namespace

void save_screenshot(bool cursor_on)
{
    std::string path, error;
    if (!claim_capture_file("skyroam", "png", next_screenshot, path, error)) {
        capture_notice("no screenshot saved: " + error);
        return;
    }
    bool graphics = pc_video_mode == VIDEO_MODE_GRAPHICS;
    if (!graphics)
        draw_text_screen(pc_text_screen, cursor_on, text_pixels);
    bool written = graphics ? write_indexed_png(path, pc_display_ram, GRAPHICS_WIDTH, GRAPHICS_HEIGHT, pc_dac, error)
                            : write_indexed_png(path, text_pixels, TEXT_PIXEL_WIDTH, TEXT_PIXEL_HEIGHT,
                                                TEXT_PALETTE, error);
    if (!written) {
        unlink(path.c_str());
        capture_notice("no screenshot saved: " + error);
        return;
    }
    capture_notice("screenshot saved as " + shown_path(path));
}

void reset_screenshots() { next_screenshot = 1; }
