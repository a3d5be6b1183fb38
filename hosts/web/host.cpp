// The web host: a canvas in a browser page is the PC's screen for the whole
// run, text mode and graphics mode alike, as the window is on a desktop.
//
// The program keeps its own flow: where it waits (a key, the next pass) the
// host hands the browser its turn (web_wait, emscripten_sleep) and the
// program goes on from there. The page's events land in the host's own
// buffers and reach the PC at the next key test or key wait, the slices of
// time the window host and the record know.
#include "hosts/web/host.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/shared/pacing.h"
#include "hosts/shared/record.h"
#include "hosts/shared/replay.h"
#include "hosts/shared/settings.h"
#include "hosts/web/keys.h"
#include "hosts/web/page_calls.h"
#include "hosts/web/picture.h"
#include "platform/code_page.h"
#include "platform/pc.h"
#include "platform/pc_inside.h"

namespace {

constexpr int EXIT_BAD_SETTING = 2;
constexpr const char* STAGE = "#stage";
constexpr uint8_t KEY_ESCAPE = 27;
// Longest wait for a key before the host looks round again.
constexpr double MAX_WAIT_MS = 250;
// Unpaced, the program still hands the browser its turn this often.
constexpr double UNPACED_YIELD_SECONDS = 1.0 / 60;
// An arrow key is one step of the camera's rates (they step every 32
// counts), as in the terminal.
constexpr int COUNTS_PER_ARROW = 32;
// A drag across the whole picture is this many counts (times SKYROAM_MOUSE).
constexpr double COUNTS_PER_PICTURE_WIDTH = 320;
constexpr int RGBA_BYTES = 4;

// Settings the page gave, read at start-up.
HostSettings settings;
// A replay given by the page (SKYROAM_REPLAY): its slices and the next to
// play. While replaying, the page's keys and mouse do not reach the PC.
bool replaying;
std::vector<ReplaySlice> replay;
size_t replay_next;
// The pace of the passes.
PaceClock pace;
// When the program last handed the browser its turn, unpaced.
double last_yield;
// Keys typed since the last slice ended, not yet in the PC's queue.
std::vector<uint8_t> typed_keys;
// Motion of the current slice, and the fractions the sensitivity left over.
int64_t slice_horizontal, slice_vertical;
double fraction_horizontal, fraction_vertical;
// Whether the pointer is captured; followed from the page's events.
bool captured;
// The touch that steers, and where it was last.
int touch_id = -1;
double touch_x, touch_y;
// The picture: whether what the page shows is out of date, the layout and
// cursor it was drawn with, and its width on the page (CSS pixels).
bool picture_stale = true;
PageLayout shown_layout;
int shown_width, shown_height;
bool shown_cursor;
double picture_css_width = 1;
// The screen as palette indices (text mode's 720x400 is the larger) and as RGBA.
uint8_t text_pixels[TEXT_PIXEL_WIDTH * TEXT_PIXEL_HEIGHT];
uint8_t rgba_pixels[TEXT_PIXEL_WIDTH * TEXT_PIXEL_HEIGHT * RGBA_BYTES];
// Whether the page keeps a hash of every presented frame (when it asks).
bool hashing;
// Set once the program has ended; the picture stays as it is.
bool ended;
// Set when the page has started another program in this one's place.
bool retired;

double seconds_now() { return emscripten_get_now() / 1000; }

bool in_graphics() { return pc_video_mode == VIDEO_MODE_GRAPHICS; }

void set_capture(bool on)
{
    if (on)
        web_lock_pointer();
    else if (captured)
        web_release_pointer();
}

void add_motion(double x, double y)
{
    fraction_horizontal += x * settings.mouse;
    fraction_vertical += y * settings.mouse;
    double h = std::trunc(fraction_horizontal), v = std::trunc(fraction_vertical);
    fraction_horizontal -= h;
    fraction_vertical -= v;
    slice_horizontal += static_cast<int64_t>(h);
    slice_vertical += static_cast<int64_t>(v);
}

int32_t clamp_32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Hands the keys typed so far to the PC's queue.
void deliver_typed_keys()
{
    for (uint8_t code : typed_keys) {
        int before = pc_keys_waiting();
        pc_push_key(code);
        if (pc_keys_waiting() > before)
            record_key(code);
    }
    typed_keys.clear();
}

// Hands the slice's keys and motion to the PC and closes the slice.
void end_slice(bool waited)
{
    deliver_typed_keys();
    int32_t h = clamp_32(slice_horizontal), v = clamp_32(slice_vertical);
    slice_horizontal = slice_vertical = 0;
    if (h || v) {
        pc_add_mouse_motion(h, v);
        record_motion(h, v);
    }
    record_end_slice(waited, pc_keys_waiting());
}

// Plays the next slice, or "27 0 0" once the replay is used up, as the
// headless host does.
void play_slice()
{
    if (replay_next < replay.size()) {
        const ReplaySlice& slice = replay[replay_next++];
        for (uint8_t key : slice.keys)
            pc_push_key(key);
        pc_add_mouse_motion(slice.horizontal, slice.vertical);
    } else {
        pc_push_key(KEY_ESCAPE);
    }
}

// Gives the browser its turn now and then when nothing else does.
void yield_now_and_then()
{
    double now = seconds_now();
    if (now - last_yield >= UNPACED_YIELD_SECONDS) {
        web_wait(0, false);
        last_yield = seconds_now();
    }
}

// The text screen as UTF-8 lines without trailing blanks, for the page's
// readable copy.
std::string text_screen_utf8()
{
    std::string text;
    for (int row = 0; row < TEXT_ROWS; row++) {
        std::string line;
        for (int column = 0; column < TEXT_COLUMNS; column++) {
            char32_t c = CODEPAGE_437[pc_text_screen.cells[row][column]];
            if (c == 0)
                c = ' ';
            if (c < 0x80) {
                line += static_cast<char>(c);
            } else if (c < 0x800) {
                line += static_cast<char>(0xC0 | c >> 6);
                line += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                line += static_cast<char>(0xE0 | c >> 12);
                line += static_cast<char>(0x80 | (c >> 6 & 0x3F));
                line += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

// Draws the picture when it is out of date, the cursor blinked or the
// page changed size; called once per display refresh.
EM_BOOL refresh(double, void*)
{
    if (retired)
        return EM_FALSE;
    double css_width, css_height;
    if (emscripten_get_element_css_size(STAGE, &css_width, &css_height) != EMSCRIPTEN_RESULT_SUCCESS)
        return EM_TRUE;
    double ratio = emscripten_get_device_pixel_ratio();
    int area_width = static_cast<int>(std::lround(css_width * ratio));
    int area_height = static_cast<int>(std::lround(css_height * ratio));
    bool graphics = in_graphics();
    int width = graphics ? GRAPHICS_WIDTH : TEXT_PIXEL_WIDTH, height = graphics ? GRAPHICS_HEIGHT : TEXT_PIXEL_HEIGHT;
    // After the end the screen stays as the program left it, cursor and all.
    bool cursor = !graphics && !ended && cursor_lit(seconds_now());
    PageLayout layout = page_layout(area_width, area_height, width, height, settings);
    bool moved = layout.rect.x != shown_layout.rect.x || layout.rect.y != shown_layout.rect.y ||
                 layout.rect.width != shown_layout.rect.width || layout.rect.height != shown_layout.rect.height;
    if (!picture_stale && !moved && cursor == shown_cursor && width == shown_width && height == shown_height)
        return EM_TRUE;
    if (graphics) {
        indices_to_rgba(pc_display_ram, PC_DISPLAY_BYTES, pc_dac, rgba_pixels);
    } else {
        draw_text_screen(pc_text_screen, cursor, text_pixels);
        indices_to_rgba(text_pixels, sizeof text_pixels, TEXT_PALETTE, rgba_pixels);
        if (picture_stale)
            web_text(text_screen_utf8().c_str());
    }
    const PictureRect& r = layout.rect;
    web_show_picture(rgba_pixels, width, height, layout.canvas_width, layout.canvas_height, r.x / ratio, r.y / ratio,
                     r.width / ratio, r.height / ratio, layout.smooth);
    picture_css_width = r.width / ratio;
    picture_stale = false;
    shown_layout = layout;
    shown_width = width;
    shown_height = height;
    shown_cursor = cursor;
    return EM_TRUE;
}

// Page events. Each lands in the host's buffers; none touches the PC.

EM_BOOL key_down(int, const EmscriptenKeyboardEvent* e, void*)
{
    if (ended)
        return EM_FALSE;
    KeyModifiers mods{static_cast<bool>(e->shiftKey), static_cast<bool>(e->ctrlKey), static_cast<bool>(e->altKey),
                      static_cast<bool>(e->metaKey)};
    std::vector<uint8_t> codes = dos_codes_for_key(e->key, mods);
    if (codes.empty())
        return EM_FALSE;  // the browser's own
    if (replaying)
        return EM_TRUE;
    // In graphics the arrows fly like the mouse; elsewhere they are the keys
    // they are (which the program ignores).
    if (uint8_t scan = arrow_scan(codes); scan && in_graphics()) {
        slice_horizontal += scan == SCAN_ARROW_LEFT ? -COUNTS_PER_ARROW : scan == SCAN_ARROW_RIGHT ? COUNTS_PER_ARROW : 0;
        slice_vertical += scan == SCAN_ARROW_UP ? -COUNTS_PER_ARROW : scan == SCAN_ARROW_DOWN ? COUNTS_PER_ARROW : 0;
    } else {
        typed_keys.insert(typed_keys.end(), codes.begin(), codes.end());
    }
    web_wake();
    return EM_TRUE;
}

EM_BOOL mouse_moved(int, const EmscriptenMouseEvent* e, void*)
{
    if (captured && !replaying && !ended) {
        add_motion(static_cast<double>(e->movementX), static_cast<double>(e->movementY));
        web_wake();
    }
    return EM_FALSE;
}

// A click on the stage in graphics mode captures the pointer; the browser
// asks for a click first.
EM_BOOL mouse_pressed(int, const EmscriptenMouseEvent*, void*)
{
    if (in_graphics() && !captured && !ended)
        set_capture(true);
    return EM_FALSE;
}

EM_BOOL pointer_lock_changed(int, const EmscriptenPointerlockChangeEvent* e, void*)
{
    captured = e->isActive;
    fraction_horizontal = fraction_vertical = 0;
    return EM_FALSE;
}

// A finger dragged on the picture steers like the mouse: across the whole
// picture is COUNTS_PER_PICTURE_WIDTH counts. In text mode touches are the
// page's (a tap brings up the keyboard).
EM_BOOL touched(int type, const EmscriptenTouchEvent* e, void*)
{
    if (!in_graphics() || replaying || ended)
        return EM_FALSE;
    for (int i = 0; i < e->numTouches; i++) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged)
            continue;
        double x = static_cast<double>(t.clientX), y = static_cast<double>(t.clientY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && touch_id < 0) {
            touch_id = t.identifier;
        } else if (t.identifier == touch_id && type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            double counts_per_pixel = COUNTS_PER_PICTURE_WIDTH / std::max(picture_css_width, 1.0);
            add_motion((x - touch_x) * counts_per_pixel, (y - touch_y) * counts_per_pixel);
            web_wake();
        } else if (t.identifier == touch_id) {
            touch_id = -1;  // ended or cancelled
        }
        if (t.identifier == touch_id) {
            touch_x = x;
            touch_y = y;
        }
    }
    return EM_TRUE;
}

// Hooks.

void video_mode_changed(int mode)
{
    picture_stale = true;
    if (mode != VIDEO_MODE_GRAPHICS)
        set_capture(false);
    else
        pace.started = false;  // the first pass after the help screen starts the count again
    web_state(mode == VIDEO_MODE_GRAPHICS ? "flight" : "help");
}

void console_written(const char* text)
{
    picture_stale = true;
    web_console(text);
}

void port_written(uint16_t, uint8_t) { picture_stale = true; }

void frame_presented()
{
    picture_stale = true;
    web_presented(hashing ? frame_hash(pc_display_ram, pc_dac) : 0);
    if (EmscriptenVisibilityChangeEvent v; emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS && v.hidden) {
        web_wait_visible();    // a hidden page pauses the flight,
        pace.started = false;  // which goes on from then without a rush of passes
    }
    if (settings.hz <= 0) {
        yield_now_and_then();
        return;
    }
    double tick = next_pace_tick(pace, seconds_now());
    for (double left; (left = tick - seconds_now()) > 0;)
        web_wait(left * 1000, false);
    last_yield = seconds_now();
}

void input_tick()
{
    if (replaying)
        play_slice();
    else
        end_slice(false);
}

void wait_for_key()
{
    if (replaying) {
        play_slice();
        yield_now_and_then();
        return;
    }
    deliver_typed_keys();
    while (pc_keys_waiting() == 0) {
        web_wait(MAX_WAIT_MS, true);
        deliver_typed_keys();
    }
    end_slice(true);
    last_yield = seconds_now();
}

// The name typed at the prompt: from standard input while replaying, as in
// the headless host (the page gives it there), else through the line
// editor, with the record told which keys it takes.
size_t read_line(char* buffer, size_t size)
{
    web_state("prompt");
    size_t length = 0;
    if (replaying) {
        for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';) {
            if (length + 1 < size)
                buffer[length] = static_cast<char>(c);
            length++;
        }
        if (size > 0)
            buffer[length < size ? length : size - 1] = 0;
        pc_console_write(size > 0 ? buffer : "");
        pc_console_write("\n");
    } else {
        record_line_input_started(pc_keys_waiting());
        length = pc_edit_line(buffer, size);
        record_line_input_ended(pc_keys_waiting(), size > 0 ? buffer : "");
    }
    web_state("loading");
    return length;
}

void shut_down()
{
    if (ended)
        return;
    record_close();
    set_capture(false);
    ended = true;
    picture_stale = true;
    web_program_ended();
}

const Host WEB_HOST = {
    "web", video_mode_changed, console_written, frame_presented, input_tick, wait_for_key, read_line, shut_down,
    port_written,
};

bool read_whole_file(const char* path, std::string& text)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, n);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

int bad_setting(const std::string& message)
{
    std::fprintf(stderr, "skyroam: %s\n", message.c_str());
    web_program_ended();
    ended = true;
    return EXIT_BAD_SETTING;
}

void listen_to_the_page()
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, key_down);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, mouse_moved);
    emscripten_set_mousedown_callback(STAGE, nullptr, EM_FALSE, mouse_pressed);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, pointer_lock_changed);
    emscripten_set_touchstart_callback(STAGE, nullptr, EM_FALSE, touched);
    emscripten_set_touchmove_callback(STAGE, nullptr, EM_FALSE, touched);
    emscripten_set_touchend_callback(STAGE, nullptr, EM_FALSE, touched);
    emscripten_set_touchcancel_callback(STAGE, nullptr, EM_FALSE, touched);
    emscripten_request_animation_frame_loop(refresh, nullptr);
}

}  // namespace

// The page retires a program that has ended before it starts the next:
// its events and refreshes stop here.
extern "C" EMSCRIPTEN_KEEPALIVE void web_retire()
{
    emscripten_html5_remove_all_event_listeners();
    ended = true;
    retired = true;
}

// The page's keys for people without a keyboard (a touch screen): typed
// text, "\n" for Enter.
extern "C" EMSCRIPTEN_KEEPALIVE void web_type(const char* utf8)
{
    if (ended || replaying)
        return;
    std::vector<uint8_t> codes = dos_codes_for_text(utf8);
    typed_keys.insert(typed_keys.end(), codes.begin(), codes.end());
    web_wake();
}

// The page's ESC key for touch screens: ESC is no character.
extern "C" EMSCRIPTEN_KEEPALIVE void web_type_escape()
{
    if (ended || replaying)
        return;
    typed_keys.push_back(KEY_ESCAPE);
    web_wake();
}

// The page's mouse sensitivity setting, changed while flying.
extern "C" EMSCRIPTEN_KEEPALIVE void web_set_mouse(double factor)
{
    if (std::isfinite(factor) && factor > 0)
        settings.mouse = factor;
}

int start_web_host()
{
    std::string error;
    if (!read_host_settings(settings, error))
        return bad_setting(error);
    if (const char* path = std::getenv("SKYROAM_REPLAY"); path && *path) {
        std::string text;
        if (!read_whole_file(path, text))
            return bad_setting(std::string("cannot read the replay file ") + path);
        if (!parse_replay(text, replay, error))
            return bad_setting(std::string(path) + ": " + error);
        replaying = true;
    }
    if (!replaying && !settings.record.empty() && !record_open(settings.record, error))
        return bad_setting(error);
    hashing = web_keeps_hashes();
    pace = PaceClock{};
    pace.period = settings.hz > 0 ? 1 / settings.hz : 0;
    last_yield = seconds_now();
    listen_to_the_page();
    pc_host = &WEB_HOST;
    return 0;
}
