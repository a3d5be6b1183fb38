// The web host: a canvas in a browser page is the PC's screen for the whole
// run, text mode and graphics mode alike, as the window is on a desktop.
//
// The program keeps its own flow: where it waits (a key, the next pass) the
// host hands the browser its turn (web_wait) and the program goes on from
// there. So the page's events come only while the program waits in a hook,
// as the window's do: keys reach the PC at once, mouse motion and the brake
// at the end of the slice, the slices of time the window host and the
// record know.
#include "hosts/web/host.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/console_text.h"
#include "hosts/common/dos_keys.h"
#include "hosts/common/gathered_motion.h"
#include "hosts/common/host_exit.h"
#include "hosts/common/input_to_pc.h"
#include "hosts/common/pacing.h"
#include "hosts/common/pass_batches.h"
#include "hosts/common/prompt.h"
#include "hosts/common/rates.h"
#include "hosts/common/record.h"
#include "hosts/common/replay.h"
#include "hosts/common/settings.h"
#include "hosts/common/shown_screen.h"
#include "hosts/common/status_text.h"
#include "hosts/common/wheel.h"
#include "hosts/web/keys.h"
#include "hosts/web/page_calls.h"
#include "hosts/web/picture.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

constexpr int EXIT_BAD_SETTING = 2;
constexpr const char* STAGE = "#stage";
// The mouse event's number of the middle button, the brake.
constexpr unsigned short MIDDLE_BUTTON = 1;
// The rates in the page's bar change at most this often.
constexpr double READOUT_INTERVAL_SECONDS = 0.25;
// Longest wait for a key before the host looks round again.
constexpr double MAX_WAIT_MS = 250;
// Unpaced, the program still hands the browser its turn this often.
constexpr double UNPACED_YIELD_SECONDS = 1.0 / 60;
// A drag across the whole picture is this many counts (times SKYROAM_MOUSE).
constexpr double COUNTS_PER_PICTURE_WIDTH = 320;
constexpr int RGBA_BYTES = 4;
// The wheel's travel in a notch, by the event's unit (pixels, lines, pages),
// and a two-finger drag's travel in one, in CSS pixels.
constexpr double WHEEL_PIXELS_PER_NOTCH = 100;
constexpr double WHEEL_LINES_PER_NOTCH = 3;
constexpr double DRAG_PIXELS_PER_NOTCH = 40;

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
// What the program is doing, as the page was last told (web_state).
std::string page_state;
// The rates shown in the page's bar ("" when none) and when they changed.
std::string shown_readout;
double readout_time;
// Whether the pointer is captured; followed from the page's events.
bool captured;
// The touch that steers, and where it was last.
int touch_id = -1;
double touch_x, touch_y;
// Whether two fingers are dragging (climbing and descending), and the
// height on the page between them when last seen.
bool two_fingers;
double two_fingers_y;
// The picture: whether console output may have changed the page's readable
// copy of the text screen, the screen as the page shows it, the layout it
// was drawn with, and its width on the page (CSS pixels).
bool picture_stale = true;
ShownScreen shown_screen;
ScreenLayout shown_layout;
int shown_width, shown_height;
double picture_css_width = 1;
// Whether the refresh loop runs; it stops while the picture stands still,
// and in text mode between two changes of the cursor. Whether a timer is
// set to start it again when the cursor next turns on or off.
bool refreshing;
bool blink_timer_set;
// The screen as palette indices (text mode's 720x400 is the larger) and as RGBA.
uint8_t text_pixels[TEXT_PIXEL_WIDTH * TEXT_PIXEL_HEIGHT];
uint8_t rgba_pixels[TEXT_PIXEL_WIDTH * TEXT_PIXEL_HEIGHT * RGBA_BYTES];
// Passes in a row whose frame left the page as it was, with no input;
// whether the passes run in batches; the time up to which the passes owed
// run at once. Written by frame_presented, wait_for_pass and the input.
PassBatches batches;
// While the program waits a batch long, the page's input is held here, and
// when it came, until the passes owed before it have run: each reaches the
// PC at the pass it would have reached without batches. Written by
// to_program and give_held_input.
bool holding;
// One piece of the page's input for the PC: what it is, and what it carries.
struct PageInput {
    enum Kind { KEY, TYPED, ESCAPE, BRAKE, MOTION, WHEEL } kind;
    std::string text;            // KEY: the text it types; TYPED: the text
    std::vector<uint8_t> codes;  // KEY: its codes when it types no text
    double x = 0, y = 0;         // MOTION: counts across and down; WHEEL: notches in x
};
std::vector<PageInput> held_input;
double held_at;
// Whether the page keeps a hash of every presented frame (when it asks).
bool hashing;
// Whether the page records the flight: it is handed every frame presented.
// Set by the page (web_set_recording).
bool recording;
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

void keep_refreshing();

// A piece of the page's input, given to the PC. In graphics Space brakes
// and the arrows fly like the mouse, as in the terminal (the program ignores
// both); elsewhere they are the keys they are. Typed text holds "\n" for
// Enter and "\b" for Backspace.
void give_to_pc(const PageInput& input)
{
    switch (input.kind) {
    case PageInput::KEY:
        if (uint8_t scan = arrow_scan(input.codes); scan && in_graphics()) {
            deliver_arrow_motion(scan);
        } else if (input.text == " " && in_graphics()) {
            brake_at_slice_end();
        } else if (!input.text.empty()) {
            deliver_text(input.text.data(), input.text.size());
        } else {
            for (uint8_t code : input.codes)
                deliver_key(code);
        }
        break;
    case PageInput::TYPED:
        for (const char* p = input.text.c_str(); *p;) {
            size_t size = std::strcspn(p, "\n\b");
            deliver_text(p, size);
            p += size;
            if (*p == '\n' || *p == '\b') {
                deliver_key(*p == '\n' ? KEY_ENTER : KEY_BACKSPACE);
                p++;
            }
        }
        break;
    case PageInput::ESCAPE:
        deliver_key(KEY_ESCAPE);
        break;
    case PageInput::BRAKE:
        brake_at_slice_end();
        break;
    case PageInput::MOTION:
        gather_motion(input.x, input.y, settings.mouse);
        break;
    case PageInput::WHEEL:
        gather_wheel(input.x);
        break;
    }
}

// Input for the PC, from the page: given at once, or held while the
// program waits a batch long (which it ends).
void to_program(PageInput give)
{
    if (holding) {
        if (held_input.empty())
            held_at = seconds_now();
        held_input.push_back(std::move(give));
        web_wake();
        return;
    }
    give_to_pc(give);
    end_still_spell(batches);
}

// The input held while batching, given to the PC now; the passes go on one
// a refresh again.
void give_held_input()
{
    holding = false;
    batches.catch_up_to = 0;
    std::vector<PageInput> input;
    input.swap(held_input);
    for (const PageInput& give : input)
        give_to_pc(give);
    if (!input.empty()) {
        end_still_spell(batches);
    }
}

// Tells the page what the program is doing: "prompt", "loading", "pause"
// (a failure line waits for a key), "help", "flight".
void set_state(const char* state)
{
    page_state = state;
    keep_refreshing();  // the page's hint may move the stage
    web_state(state);
}

// The rates in the page's bar while flying, none otherwise: at once, or
// when the last change is a while ago (they change every pass while the
// camera turns).
void show_readout(bool at_once)
{
    double now = seconds_now();
    if (!at_once && now - readout_time < READOUT_INTERVAL_SECONDS)
        return;
    std::string text = in_graphics() && !ended ? status_text(delivered_rates()) : "";
    if (text == shown_readout)
        return;
    keep_refreshing();  // the bar may move the stage
    web_readout(text.c_str());
    shown_readout = text;
    readout_time = now;
}

// The next slice of the replay, or ESC once it is used up.
void play_next_slice() { play_replay_slice(replay_next < replay.size() ? &replay[replay_next++] : nullptr); }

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
    for (int row = 0; row < TEXT_ROWS; row++)
        text += text_row_utf8(pc_text_screen.cells[row], TEXT_COLUMNS) + "\n";
    return text;
}

bool draw_picture();

// The cursor's next change has come: drawn at once, from the timer, rather
// than by starting the refreshes again, whose next refresh, which finds
// nothing to draw, is one more frame of the browser's work. Drawn again it
// finds nothing changed, and sets the timer for the change after.
void cursor_blinks(void*)
{
    blink_timer_set = false;
    if (refreshing || retired)
        return;
    if (!draw_picture() && !draw_picture())
        keep_refreshing();  // the stage could not be measured: the refreshes try again
}

// Draws the picture into the page when it differs from the one shown,
// the cursor blinked or the page changed size. Whether it stands still:
// a still picture needs no refreshes; in text mode a timer starts them
// again for the cursor's next change.
bool draw_picture()
{
    double css_width, css_height;
    if (emscripten_get_element_css_size(STAGE, &css_width, &css_height) != EMSCRIPTEN_RESULT_SUCCESS)
        return false;
    double ratio = emscripten_get_device_pixel_ratio();
    int area_width = static_cast<int>(std::lround(css_width * ratio));
    int area_height = static_cast<int>(std::lround(css_height * ratio));
    bool graphics = in_graphics();
    int width = graphics ? GRAPHICS_WIDTH : TEXT_PIXEL_WIDTH, height = graphics ? GRAPHICS_HEIGHT : TEXT_PIXEL_HEIGHT;
    // After the end the screen stays as the program left it, cursor and all.
    bool cursor = !graphics && !ended && cursor_lit(seconds_now());
    ScreenLayout layout = screen_layout(area_width, area_height, width, height, settings);
    bool moved = layout.rect.x != shown_layout.rect.x || layout.rect.y != shown_layout.rect.y ||
                 layout.rect.width != shown_layout.rect.width || layout.rect.height != shown_layout.rect.height;
    // A frame equal to the one shown is not uploaded again.
    if (!moved && width == shown_width && height == shown_height && !screen_differs(shown_screen, cursor)) {
        if (!graphics && !ended && !blink_timer_set) {
            blink_timer_set = true;
            emscripten_set_timeout(cursor_blinks, seconds_to_cursor_change(seconds_now()) * 1000, nullptr);
        }
        return true;
    }
    // Of the same picture at the same place only the rows that changed (a
    // blink of the cursor is a row of cells) are drawn again.
    int first = 0, last = height - 1;
    if (int band_first, band_last;
        !moved && width == shown_width && height == shown_height &&
        differing_rows(shown_screen, cursor, band_first, band_last)) {
        int rows_per_band_row = graphics ? 1 : TEXT_CELL_HEIGHT;
        first = band_first * rows_per_band_row;
        last = band_last * rows_per_band_row + rows_per_band_row - 1;
    }
    size_t skipped = static_cast<size_t>(first) * width;
    size_t count = static_cast<size_t>(last - first + 1) * width;
    if (graphics) {
        indices_to_rgba(pc_display_ram + skipped, count, pc_dac, rgba_pixels + skipped * RGBA_BYTES);
    } else {
        draw_text_screen(pc_text_screen, cursor, text_pixels);
        indices_to_rgba(text_pixels + skipped, count, TEXT_PALETTE, rgba_pixels + skipped * RGBA_BYTES);
        if (picture_stale)
            web_text(text_screen_utf8().c_str());
    }
    const PictureRect& r = layout.rect;
    web_show_picture(rgba_pixels, width, height, first, last - first + 1, layout.canvas_width, layout.canvas_height,
                     r.x / ratio, r.y / ratio, r.width / ratio, r.height / ratio, layout.smooth);
    picture_css_width = r.width / ratio;
    picture_stale = false;
    remember_screen(shown_screen, cursor);
    shown_layout = layout;
    shown_width = width;
    shown_height = height;
    return false;
}

// Called once per display refresh while refreshing.
EM_BOOL refresh(double, void*)
{
    if (retired || draw_picture()) {
        refreshing = false;
        return EM_FALSE;
    }
    return EM_TRUE;
}

// Starts the refreshes again when something may have changed the picture.
void keep_refreshing()
{
    if (refreshing || retired)
        return;
    refreshing = true;
    emscripten_request_animation_frame_loop(refresh, nullptr);
}

EM_BOOL page_resized(int, const EmscriptenUiEvent*, void*)
{
    keep_refreshing();
    return EM_FALSE;
}

EM_BOOL fullscreen_changed(int, const EmscriptenFullscreenChangeEvent*, void*)
{
    keep_refreshing();
    return EM_FALSE;
}

// Page events. They come while the program waits in a hook.

EM_BOOL key_down(int, const EmscriptenKeyboardEvent* e, void*)
{
    if (ended)
        return EM_FALSE;
    KeyModifiers mods{static_cast<bool>(e->shiftKey), static_cast<bool>(e->ctrlKey), static_cast<bool>(e->altKey),
                      static_cast<bool>(e->metaKey)};
    std::string text = typed_text(e->key, mods);
    std::vector<uint8_t> codes = text.empty() ? dos_codes_for_key(e->key, mods) : std::vector<uint8_t>{};
    if (text.empty() && codes.empty())
        return EM_FALSE;  // the browser's own
    if (replaying)
        return EM_TRUE;
    to_program({PageInput::KEY, text, codes});
    web_wake();
    return EM_TRUE;
}

EM_BOOL mouse_moved(int, const EmscriptenMouseEvent* e, void*)
{
    if (captured && !replaying && !ended) {
        double x = static_cast<double>(e->movementX), y = static_cast<double>(e->movementY);
        to_program({PageInput::MOTION, {}, {}, x, y});
        web_wake();
    }
    return EM_FALSE;
}

// In graphics mode the middle button on the stage brakes, captured or not
// (and scrolls nothing); another click captures the pointer, for which the
// browser asks a click first.
EM_BOOL mouse_pressed(int, const EmscriptenMouseEvent* e, void*)
{
    if (!in_graphics() || ended)
        return EM_FALSE;
    if (e->button == MIDDLE_BUTTON) {
        if (!replaying) {
            to_program({PageInput::BRAKE, {}, {}});
            web_wake();
        }
        return EM_TRUE;
    }
    if (!captured)
        set_capture(true);
    return EM_FALSE;
}

EM_BOOL pointer_lock_changed(int, const EmscriptenPointerlockChangeEvent* e, void*)
{
    captured = e->isActive;
    forget_motion_fractions();
    return EM_FALSE;
}

// A finger dragged on the picture steers like the mouse: across the whole
// picture is COUNTS_PER_PICTURE_WIDTH counts. In text mode touches are the
// page's (a tap brings up the keyboard).
EM_BOOL touched(int type, const EmscriptenTouchEvent* e, void*)
{
    if (!in_graphics() || replaying || ended)
        return EM_FALSE;
    // Two fingers dragged up or down climb or descend, as the wheel does;
    // the finger that steered stops steering.
    bool lifted = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
    if (e->numTouches >= 2 && !lifted) {
        double y = (static_cast<double>(e->touches[0].clientY) + static_cast<double>(e->touches[1].clientY)) / 2;
        if (two_fingers && type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            double notches = (two_fingers_y - y) / DRAG_PIXELS_PER_NOTCH;
            to_program({PageInput::WHEEL, {}, {}, notches, 0});
            web_wake();
        }
        two_fingers = true;
        two_fingers_y = y;
        touch_id = -1;
        return EM_TRUE;
    }
    if (two_fingers) {
        two_fingers = false;
        return EM_TRUE;
    }
    for (int i = 0; i < e->numTouches; i++) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged)
            continue;
        double x = static_cast<double>(t.clientX), y = static_cast<double>(t.clientY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && touch_id < 0) {
            touch_id = t.identifier;
        } else if (t.identifier == touch_id && type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            double counts_per_pixel = COUNTS_PER_PICTURE_WIDTH / std::max(picture_css_width, 1.0);
            double dx = (x - touch_x) * counts_per_pixel, dy = (y - touch_y) * counts_per_pixel;
            to_program({PageInput::MOTION, {}, {}, dx, dy});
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

// The wheel on the picture climbs and descends while flying, a notch a
// press of Page Up or Page Down; it scrolls nothing then.
EM_BOOL wheeled(int, const EmscriptenWheelEvent* e, void*)
{
    if (!in_graphics() || replaying || ended)
        return EM_FALSE;
    double per_notch = e->deltaMode == DOM_DELTA_PIXEL ? WHEEL_PIXELS_PER_NOTCH
                       : e->deltaMode == DOM_DELTA_LINE ? WHEEL_LINES_PER_NOTCH
                                                        : 1;
    double notches = -e->deltaY / per_notch;
    to_program({PageInput::WHEEL, {}, {}, notches, 0});
    web_wake();
    return EM_TRUE;
}

// Hooks.

void video_mode_changed(int mode)
{
    give_held_input();
    end_still_spell(batches);
    picture_stale = true;
    keep_refreshing();
    if (mode != VIDEO_MODE_GRAPHICS)
        set_capture(false);
    else
        pace.started = false;  // the first pass after the help screen starts the count again
    set_state(mode == VIDEO_MODE_GRAPHICS ? "flight" : "help");
    show_readout(true);
}

void console_written(const char* text)
{
    picture_stale = true;
    keep_refreshing();
    web_console(text);
}

// Waits for the tick of a pass. A pass owed (its tick is before the time
// the passes catch up to) runs at once; once they have caught up, the input
// held meanwhile reaches the PC, before the pass it would have reached.
// While batching, the program waits past the tick, a batch long, or until
// the page's input ends the wait, then catches up to then.
void wait_for_pass(double tick)
{
    for (;;) {
        if (batches.catch_up_to >= tick)
            return;
        if (batches.catch_up_to > 0)
            give_held_input();
        if (!batches.batching) {
            for (double left; (left = tick - seconds_now()) > 0;)
                web_wait(left * 1000, false);
            return;
        }
        holding = true;
        double until = tick + BATCH_SECONDS;
        for (double left; held_input.empty() && (left = until - seconds_now()) > 0;)
            web_wait(left * 1000, true);
        batches.catch_up_to = held_input.empty() ? seconds_now() : held_at;
        if (batches.catch_up_to < tick)  // input before this pass's tick: it reaches this pass
            give_held_input();
    }
}

// Paced, each frame is drawn into the page once its tick has come, as the
// window presents it: the first frame after the help screen, whose tick is
// at once, too. Unpaced, the passes outrun the display, and the refreshes
// draw the latest frame.
void frame_presented()
{
    if (recording)
        web_record_frame(pc_display_ram, &pc_dac[0][0]);
    if (EmscriptenVisibilityChangeEvent v; emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS && v.hidden) {
        give_held_input();
        web_wait_visible();    // a hidden page pauses the flight,
        pace.started = false;  // which goes on from then without a rush of passes
        give_held_input();
        end_still_spell(batches);
    }
    if (settings.hz <= 0) {
        if (screen_differs(shown_screen, false))
            keep_refreshing();
        web_presented(hashing ? frame_hash(pc_display_ram, pc_dac) : 0, seconds_now() * 1000);
        yield_now_and_then();
        return;
    }
    // The passes owed keep to the grid of ticks: they are late on purpose.
    double now = seconds_now();
    double tick = next_pace_tick(pace, batches.catch_up_to > 0 ? std::min(now, pace.last + pace.period) : now);
    wait_for_pass(tick);
    last_yield = seconds_now();
    bool still = retired || draw_picture();
    if (!still)
        end_still_spell(batches);
    else if (++batches.still_passes >= STILL_PASSES_BEFORE_BATCHES && !holding)
        batches.batching = true;
    web_presented(hashing ? frame_hash(pc_display_ram, pc_dac) : 0, tick * 1000);
}

void input_tick()
{
    if (replaying)
        play_next_slice();
    else
        end_input_slice(false);
    show_readout(false);
}

void wait_for_key()
{
    // A key wait between the prompt and the help screen: a failure line
    // of the loader waits to be read.
    if (!in_graphics() && page_state == "loading")
        set_state("pause");
    give_held_input();
    end_still_spell(batches);
    if (replaying) {
        play_next_slice();
        yield_now_and_then();
        return;
    }
    while (pc_keys_waiting() == 0)
        web_wait(MAX_WAIT_MS, true);
    end_input_slice(true);
    last_yield = seconds_now();
}

// The name typed at the prompt: the one the page gave (?file=), else typed
// by the user, or while replaying from standard input, as in the headless
// host.
size_t read_line(char* buffer, size_t size)
{
    set_state("prompt");
    size_t length = replaying ? stdin_read_line(buffer, size) : host_read_line(buffer, size);
    set_state("loading");
    return length;
}

// A failure line of the program, on standard error too: the page's bottom line.
void write_error(const char* text) { std::fputs(error_line(text).c_str(), stderr); }

void shut_down()
{
    if (ended)
        return;
    holding = false;
    held_input.clear();
    pc_error_output = nullptr;
    record_close();
    set_capture(false);
    ended = true;
    keep_refreshing();
    show_readout(true);
    // The status the run ends with, as main has it: a failure of the host's
    // first, then what the program set.
    web_program_ended(host_exit_status() != 0 ? host_exit_status() : pc_exit_status());
}

// The page's own keys and buttons, for the help screen.
constexpr const char* HELP_KEYS = "\n"
                                  "Space, the middle button or Brake = brake: the camera stops at once\n"
                                  "Page Up/Page Down, the wheel or two fingers = climb/descend\n"
                                  "Home/End = look up/down, Delete = level the view\n"
                                  "Arrow keys = one step more turning or speed per press\n"
                                  "A click on the picture captures the mouse; the browser lets it go on ESC\n"
                                  "Record or Ctrl+Shift+F5 = start or stop recording the flight as a GIF\n"
                                  "Share flight = the flight so far as a link\n"
                                  "Screenshot, Save flight, Fullscreen (or Alt+Enter): the page's buttons\n";

const Host WEB_HOST = {
    "web", video_mode_changed, console_written, frame_presented, input_tick, wait_for_key, read_line, shut_down,
    nullptr, HELP_KEYS,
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
    web_program_ended(EXIT_BAD_SETTING);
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
    emscripten_set_wheel_callback(STAGE, nullptr, EM_FALSE, wheeled);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, page_resized);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, fullscreen_changed);
    keep_refreshing();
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
// text, "\n" for Enter, "\b" for Backspace.
extern "C" EMSCRIPTEN_KEEPALIVE void web_type(const char* utf8)
{
    if (ended || replaying)
        return;
    to_program({PageInput::TYPED, utf8, {}});
    web_wake();
}

// The page's ESC key for touch screens: ESC is no character.
extern "C" EMSCRIPTEN_KEEPALIVE void web_type_escape()
{
    if (ended || replaying)
        return;
    to_program({PageInput::ESCAPE, {}, {}});
    web_wake();
}

// The page's Brake button, for touch screens: as Space or the middle button.
extern "C" EMSCRIPTEN_KEEPALIVE void web_brake()
{
    if (ended || replaying || !in_graphics())
        return;
    to_program({PageInput::BRAKE, {}, {}});
    web_wake();
}

// The page's Record button: from the next frame presented on, each is
// handed to the page until it says stop.
extern "C" EMSCRIPTEN_KEEPALIVE void web_set_recording(int on) { recording = on != 0 && !ended; }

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
    start_delivery();
    start_gathered_motion();
    start_wheel();
    pc_error_output = write_error;
    pace = pace_clock(settings.hz);
    last_yield = seconds_now();
    listen_to_the_page();
    pc_host = &WEB_HOST;
    return 0;
}
