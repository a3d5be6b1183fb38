// The window host: one resizable SDL window that is the PC's screen for the
// whole run, text mode and graphics mode alike.
#include "hosts/window/host.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "hosts/common/captures.h"
#include "hosts/common/console_text.h"
#include "hosts/common/gathered_motion.h"
#include "hosts/common/host_exit.h"
#include "hosts/common/input_to_pc.h"
#include "hosts/common/pacing.h"
#include "hosts/common/prompt.h"
#include "hosts/common/rates.h"
#include "hosts/common/record.h"
#include "hosts/common/screen_picture.h"
#include "hosts/common/screenshot.h"
#include "hosts/common/settings.h"
#include "hosts/common/shown_screen.h"
#include "hosts/common/status_text.h"
#include "hosts/common/wheel.h"
#include "hosts/window/keys.h"
#include "media/frame_files.h"
#include "media/png.h"
#include "hosts/window/recording.h"
#include "hosts/window/wayland_seat.h"
#include "platform/code_page.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

constexpr const char* TITLE = "SKYROAM";
constexpr const char* TITLE_SEPARATOR = " - ";
constexpr const char* CAPTURED_NOTE = "Ctrl+F10 releases the mouse";
constexpr const char* LOCK_PENDING_NOTE = "click to capture the mouse";
constexpr const char* RECORDING_NOTE = "recording ";
constexpr const char* STOPPED_NOTE = " stopped: ";
// The rates in the title change at most this often.
constexpr double TITLE_INTERVAL_SECONDS = 0.25;
constexpr const char* NO_WINDOW_HINT =
    "SKYROAM_HOST=terminal flies in the terminal instead (as a run in a terminal without DISPLAY does);\n"
    "SKYROAM_HOST=headless runs without a screen.";
constexpr int EXIT_NO_WINDOW = 1;
constexpr int EXIT_BAD_SETTING = 2;

constexpr int DEFAULT_WIDTH = 960;
constexpr int DEFAULT_HEIGHT = 720;
constexpr int MIN_WIDTH = 320;
constexpr int MIN_HEIGHT = 240;
// Room left on the screen for the window's frame and the desktop's panels.
constexpr int DECORATION_ALLOWANCE = 64;
// A display at least this close to the pace rate presents in step with it.
constexpr double VSYNC_SLACK_HZ = 1.0;
// Longest sleep of a key wait, so that nothing seems stuck.
constexpr int MAX_WAIT_MS = 250;
constexpr int ARGB_BYTES = 4;

// The window's size before fullscreen; written when fullscreen starts.
int windowed_width, windowed_height;
// Settings read at start-up.
HostSettings settings;
// The window and its renderer; made by start_window_host, freed by shut_down.
SDL_Window* window;
SDL_Renderer* renderer;
// The streaming texture the picture is drawn into, enlarged by whole
// multiples, and its size; made on first use and at each change of size,
// freed on reset.
SDL_Texture* picture_texture;
int texture_width, texture_height;
// Whether the renderer draws into the window's memory on the CPU (SDL's
// software renderer): the picture is then scaled on the CPU to its place
// at once, and only the rows that changed are drawn again; the window
// keeps the rest. Set by open_window.
bool composing;
// The steps of the scaling made on the CPU, and the layout and source size
// they were made for; made again when either changes.
std::vector<ScaleStep> column_steps, row_steps;
ScreenLayout steps_layout;
int steps_width, steps_height;
// The text screen as palette indices; rewritten at each presentation.
uint8_t text_pixels[TEXT_PIXEL_WIDTH * TEXT_PIXEL_HEIGHT];
// What the window shows and the renderer's output size then; written by
// present, forgotten when the host starts.
ShownScreen shown;
int shown_output_width, shown_output_height;
// Presentations made since the host started; counted by present.
unsigned long presents;
// Whether the window has the keyboard focus, and whether the mouse is
// captured (and, when the desktop has no relative mode, grabbed instead).
bool focused;
bool captured;
bool grabbed_instead;
// Set while a Wayland compositor has not locked the pointer yet: it does
// so only once the window is clicked, and until then the pointer is free
// and its motion is not counted. Written by set_capture and the events.
bool lock_pending;
// Set by tests through window_host_act_as_on_wayland: on_wayland answers yes.
bool acting_as_on_wayland;
// Set by tests through window_host_scale_by_renderer: the renderer makes
// the last step even where the window could be drawn on the CPU.
bool scaling_by_renderer;
// Set once a file of the drop under way has been typed: the others are not.
bool drop_typed;
// Set by window events that need the picture drawn again.
bool needs_redraw;
// The title shown and when it was set; written by show_title.
std::string shown_title;
double title_time;
// The pace of presentations.
PaceClock pace;
// Whether writing a frame to SKYROAM_FRAMES failed; set by write_frame.
bool frames_failed;
// The time the host started, for the cursor's blinking.
std::chrono::steady_clock::time_point start_time;

double seconds_now() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time).count(); }

bool in_graphics() { return pc_video_mode == VIDEO_MODE_GRAPHICS; }

void shut_down();

// The window's title: the program, a capture's notice for a few seconds,
// the mouse's state, a recording and, while flying, the rates as the
// program has them. While recording, the note on the mouse gives way and
// the rates come first, so that a desktop that shortens long titles keeps
// them.
std::string window_title()
{
    std::string title = TITLE;
    if (std::string notice = shown_capture_notice(); !notice.empty())
        title += TITLE_SEPARATOR + notice;
    if (captured && lock_pending)
        title += TITLE_SEPARATOR + std::string(LOCK_PENDING_NOTE);
    else if (captured && !recording_active())
        title += TITLE_SEPARATOR + std::string(CAPTURED_NOTE);
    if (in_graphics() && recording_active())
        title += TITLE_SEPARATOR + status_text(delivered_rates());
    if (recording_active()) {
        title += TITLE_SEPARATOR + std::string(RECORDING_NOTE) + recording_name();
        if (std::string problem = recording_problem(); !problem.empty())
            title += STOPPED_NOTE + problem;
    }
    if (in_graphics() && !recording_active())
        title += TITLE_SEPARATOR + status_text(delivered_rates());
    return title;
}

// Sets the title when it changed: at once, or when the last change is a
// while ago (the rates change every pass while the camera turns).
void show_title(bool at_once)
{
    double now = seconds_now();
    if (!at_once && now - title_time < TITLE_INTERVAL_SECONDS)
        return;
    std::string title = window_title();
    if (title == shown_title)
        return;
    SDL_SetWindowTitle(window, title.c_str());
    shown_title = title;
    title_time = now;
}

// Closing the window ends the program at once, with the status the run has so far.
[[noreturn]] void end_program()
{
    shut_down();
    std::fflush(stdout);
    int status = host_exit_status();
    std::exit(status != 0 ? status : pc_exit_status());
}

// Whether SDL draws on a Wayland compositor of its own (not Xwayland).
bool on_wayland()
{
    if (acting_as_on_wayland)
        return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "wayland") == 0;
}

// by_click: the capture comes from a click in the window, which is what a
// Wayland compositor waits for before it locks the pointer.
void set_capture(bool on, bool by_click = false)
{
    if (on == captured)
        return;
    captured = on;
    lock_pending = on && !by_click && on_wayland();
    forget_motion_fractions();
    if (on) {
        // Relative mode hides the cursor and reports motion past the edges.
        grabbed_instead = SDL_SetRelativeMouseMode(SDL_TRUE) != 0;
        if (grabbed_instead) {
            SDL_SetWindowGrab(window, SDL_TRUE);
            SDL_ShowCursor(SDL_DISABLE);
        }
    } else if (grabbed_instead) {
        SDL_SetWindowGrab(window, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
        grabbed_instead = false;
    } else {
        SDL_SetRelativeMouseMode(SDL_FALSE);
    }
    show_title(true);
}

void free_textures()
{
    if (picture_texture) {
        SDL_DestroyTexture(picture_texture);
        picture_texture = nullptr;
    }
}

// The screen as it is now: palette indices, their size and palette.
struct Screen {
    const uint8_t* pixels;
    int width, height;
    const uint8_t (*palette)[3];
};

Screen current_screen(bool cursor_on)
{
    if (in_graphics())
        return {pc_display_ram, GRAPHICS_WIDTH, GRAPHICS_HEIGHT, pc_dac};
    draw_text_screen(pc_text_screen, cursor_on, text_pixels);
    return {text_pixels, TEXT_PIXEL_WIDTH, TEXT_PIXEL_HEIGHT, TEXT_PALETTE};
}

// The streaming texture of the given size, made again when the size
// changes; fresh tells that its pixels are not yet the picture's.
SDL_Texture* texture_of_size(int width, int height, bool& fresh)
{
    fresh = false;
    if (picture_texture && (texture_width != width || texture_height != height))
        free_textures();
    if (!picture_texture) {
        // Opaque pixels: copied, not blended, into the window.
        picture_texture = SDL_CreateTexture(renderer, composing ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STREAMING, width, height);
        if (picture_texture)
            SDL_SetTextureBlendMode(picture_texture, SDL_BLENDMODE_NONE);
        texture_width = width;
        texture_height = height;
        fresh = true;
    }
    return picture_texture;
}

bool same_rect(const PictureRect& a, const PictureRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The picture scaled on the CPU to its place in the window, for a renderer
// that keeps the window's pixels from one present to the next: when part
// (band true, the same layout as last time), only the output rows that
// show source rows first..last are scaled and copied, and the rest of the
// window stays as it is; otherwise the window is cleared and drawn whole.
void compose_picture(const Screen& s, const ScreenLayout& l, bool part, int first, int last)
{
    bool same_steps = steps_width == s.width && steps_height == s.height && same_rect(steps_layout.rect, l.rect) &&
                      steps_layout.canvas_width == l.canvas_width && steps_layout.canvas_height == l.canvas_height &&
                      steps_layout.smooth == l.smooth;
    if (!same_steps) {
        column_steps = scale_steps(l.rect.width, s.width, l.canvas_width, l.smooth);
        row_steps = scale_steps(l.rect.height, s.height, l.canvas_height, l.smooth);
        steps_layout = l;
        steps_width = s.width;
        steps_height = s.height;
    }
    bool fresh;
    SDL_Texture* texture = texture_of_size(l.rect.width, l.rect.height, fresh);
    if (!texture)
        return;
    int out_first = 0, out_last = l.rect.height - 1;
    if (part && same_steps && !fresh)
        output_rows_showing(row_steps, first, last, out_first, out_last);
    else
        part = false;
    if (!part) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
        SDL_RenderClear(renderer);
    }
    if (out_first > out_last)
        return;
    SDL_Rect rows = {0, out_first, l.rect.width, out_last - out_first + 1};
    void* memory;
    int pitch;
    if (SDL_LockTexture(texture, &rows, &memory, &pitch) != 0)
        return;
    scale_to_argb(s.pixels, s.width, s.palette, column_steps, row_steps, out_first, out_last,
                  static_cast<uint32_t*>(memory), static_cast<size_t>(pitch) / ARGB_BYTES);
    SDL_UnlockTexture(texture);
    SDL_Rect target = {l.rect.x, l.rect.y + out_first, rows.w, rows.h};
    SDL_RenderCopy(renderer, texture, &rows, &target);
}

// The picture into the renderer's output as the layout places it: the
// whole-multiple enlargement is made here while the colours are looked up,
// so the renderer has one step left, linear or nearest. Of a texture that
// holds the picture shown, only the rows from first to last (rows of the
// mode's own, see differing_rows) are written again; all when band is false.
void draw_picture(const Screen& s, const ScreenLayout& l, bool band, int first, int last)
{
    int kx = l.canvas_width / s.width, ky = l.canvas_height / s.height;
    if (!l.smooth)
        kx = ky = 1;  // the renderer's nearest step enlarges as well
    bool fresh;
    SDL_Texture* texture = texture_of_size(s.width * kx, s.height * ky, fresh);
    if (!texture)
        return;
    int rows_per_band_row = in_graphics() ? 1 : TEXT_CELL_HEIGHT;
    if (fresh || !band) {
        first = 0;
        last = s.height - 1;
    } else {
        first *= rows_per_band_row;
        last = last * rows_per_band_row + rows_per_band_row - 1;
    }
    if (first <= last) {
        SDL_Rect rows = {0, first * ky, s.width * kx, (last - first + 1) * ky};
        void* memory;
        int pitch;
        if (SDL_LockTexture(texture, &rows, &memory, &pitch) != 0)
            return;
        enlarge_to_argb(s.pixels + static_cast<size_t>(first) * s.width, s.width, last - first + 1, s.palette, kx, ky,
                        static_cast<uint32_t*>(memory), static_cast<size_t>(pitch) / ARGB_BYTES);
        SDL_UnlockTexture(texture);
    }
    SDL_SetTextureScaleMode(texture, l.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_Rect target = {l.rect.x, l.rect.y, l.rect.width, l.rect.height};
    SDL_RenderCopy(renderer, texture, nullptr, &target);
}

// Shows the screen, unless the window shows it already: the same picture
// at the same size, and nothing has asked for it to be drawn again.
void present()
{
    int output_width, output_height;
    if (SDL_GetRendererOutputSize(renderer, &output_width, &output_height) != 0)
        output_width = output_height = 0;
    bool cursor_on = !in_graphics() && cursor_lit(seconds_now());
    bool resized = output_width != shown_output_width || output_height != shown_output_height;
    if (!needs_redraw && !resized && !screen_differs(shown, cursor_on))
        return;
    bool redraw = needs_redraw;
    needs_redraw = false;
    int first = 0, last = -1;
    bool band = differing_rows(shown, cursor_on, first, last);
    Screen s = current_screen(cursor_on);
    ScreenLayout layout = screen_layout(output_width, output_height, s.width, s.height, settings);
    if (composing) {
        // Rows of the mode's own, as source rows.
        int rows_per_band_row = in_graphics() ? 1 : TEXT_CELL_HEIGHT;
        compose_picture(s, layout, band && !resized && !redraw, first * rows_per_band_row,
                        last * rows_per_band_row + rows_per_band_row - 1);
    } else {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
        SDL_RenderClear(renderer);
        draw_picture(s, layout, band, first, last);
    }
    SDL_RenderPresent(renderer);
    remember_screen(shown, cursor_on);
    shown_output_width = output_width;
    shown_output_height = output_height;
    presents++;
}

// Desktop fullscreen and back to the size the window had before; the size
// is set again because not every desktop restores it by itself.
void toggle_fullscreen()
{
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, windowed_width, windowed_height);
    } else {
        SDL_GetWindowSize(window, &windowed_width, &windowed_height);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    needs_redraw = true;
}

void handle_key(const SDL_KeyboardEvent& e)
{
    const SDL_Keysym& k = e.keysym;
    bool ctrl = k.mod & KMOD_CTRL, alt = k.mod & KMOD_ALT;
    // Host keys never reach the program.
    if (alt && (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER)) {
        if (!e.repeat)
            toggle_fullscreen();
        return;
    }
    if (ctrl && k.sym == SDLK_F10) {
        set_capture(false);
        return;
    }
    // Ctrl+Alt+F5 records; so does Ctrl+Shift+F5, since X servers and
    // Wayland desktops keep Ctrl+Alt+F-keys for switching consoles.
    if (ctrl && (alt || (k.mod & KMOD_SHIFT)) && k.sym == SDLK_F5) {
        if (!e.repeat) {
            toggle_recording();
            show_title(true);
        }
        return;
    }
    if (ctrl && k.sym == SDLK_F5) {
        if (!e.repeat) {
            save_screenshot(!in_graphics() && cursor_lit(seconds_now()));
            show_title(true);
        }
        return;
    }
    for (uint8_t code : dos_key_codes(k))
        deliver_key(code);
}

// A file dropped on the window at the prompt: its path is typed at the
// cursor, as the user would type it (Enter opens it). Of several files
// dropped at once the first is typed; a drop anywhere else is ignored. A
// path longer than the keyboard's queue has room for is not typed at all
// rather than cut short.
void file_dropped(const char* path)
{
    if (!at_line_input() || in_graphics() || drop_typed)
        return;
    drop_typed = true;
    size_t size = std::strlen(path), characters = 0;
    for (size_t at = 0; at < size; characters++) {
        uint8_t code;
        at += next_character(reinterpret_cast<const unsigned char*>(path) + at, size - at, code);
    }
    if (characters > static_cast<size_t>(KEY_QUEUE_SIZE - pc_keys_waiting())) {
        std::fprintf(stderr, "skyroam: the dropped file's path is not typed: %zu characters, but the keyboard takes %d\n",
                     characters, KEY_QUEUE_SIZE - pc_keys_waiting());
        return;
    }
    deliver_text(path, size);
}

void handle_event(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        end_program();
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            end_program();
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused = false;
            set_capture(false);
            break;
        default:
            needs_redraw = true;  // shown, exposed, resized, ...
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        free_textures();
        needs_redraw = true;
        break;
    case SDL_KEYDOWN:
        handle_key(e.key);
        break;
    case SDL_TEXTINPUT:
        deliver_text(e.text.text, std::strlen(e.text.text));
        break;
    case SDL_MOUSEMOTION:
        if (captured && !lock_pending)
            gather_motion(e.motion.xrel, e.motion.yrel, settings.mouse);
        break;
    case SDL_MOUSEWHEEL:
        // The wheel climbs and descends, a notch a press of Page Up or Down.
        if (in_graphics())
            gather_wheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY);
        break;
    case SDL_MOUSEBUTTONDOWN:
        // A click is what the Wayland compositor waited for to lock the pointer.
        if (captured && lock_pending) {
            lock_pending = false;
            forget_motion_fractions();
            show_title(true);
        }
        // The middle button brakes, captured or not; the others capture.
        if (in_graphics() && e.button.button == SDL_BUTTON_MIDDLE) {
            brake_at_slice_end();
        } else if (in_graphics() && !captured) {
            focused = true;
            set_capture(true, true);
        }
        break;
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE:
        drop_typed = false;
        break;
    case SDL_DROPFILE:
        if (e.drop.file) {
            file_dropped(e.drop.file);
            SDL_free(e.drop.file);
        }
        break;
    default:
        break;
    }
}

void handle_pending_events()
{
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handle_event(e);
}

// Waits up to timeout_ms for an event, then takes it and all that follow.
void handle_events_within(int timeout_ms)
{
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeout_ms)) {
        handle_event(e);
        handle_pending_events();
    }
}

// A failure line of the program, on standard error too.
void write_error(const char* text) { std::fputs(error_line(text).c_str(), stderr); }

// Writes the frame to SKYROAM_FRAMES; after a failure the flight goes on
// without frame files, and the run ends with the failure's status.
void write_frame()
{
    if (frames_failed)
        return;
    if (std::string error; !write_frame_file(error)) {
        std::fprintf(stderr, "skyroam: no more frames written: %s\n", error.c_str());
        frames_failed = true;
        host_failed(EXIT_FRAMES_FAILED);
    }
}

// Hooks.

void video_mode_changed(int mode)
{
    set_capture(mode == VIDEO_MODE_GRAPHICS && focused);
    show_title(true);
    present();
}

// Waits for the pass's time, taking events meanwhile: closing the window
// ends the program at once, and at a slow pace a key ends the wait.
void wait_for_tick(double tick)
{
    for (;;) {
        if (keys_cut_waits(pace) && pc_keys_waiting() > 0) {
            pace.started = false;
            return;
        }
        double left = tick - seconds_now();
        if (left <= 0)
            return;
        int timeout = static_cast<int>(std::min(left, MAX_WAIT_MS / 1000.0) * 1000);
        if (timeout == 0) {  // the last fraction of a millisecond, to the point
            std::this_thread::sleep_for(std::chrono::duration<double>(left));
            return;
        }
        handle_events_within(timeout);
    }
}

void frame_presented()
{
    if (settings.hz > 0)
        wait_for_tick(next_pace_tick(pace, seconds_now()));
    present();
    write_frame();
    record_presented_frame(pc_display_ram, pc_dac);
    show_title(false);
}

void input_tick()
{
    handle_pending_events();
    end_input_slice(false);
    show_title(false);
}

void wait_for_key()
{
    present();
    bool cursor_shown = cursor_lit(seconds_now());
    while (pc_keys_waiting() == 0) {
        double now = seconds_now();
        int timeout = std::clamp(static_cast<int>(std::ceil(seconds_to_cursor_change(now) * 1000)), 1, MAX_WAIT_MS);
        handle_events_within(timeout);
        bool cursor_now = cursor_lit(seconds_now());
        if (pc_keys_waiting() == 0 && (needs_redraw || (!in_graphics() && cursor_now != cursor_shown))) {
            present();
            cursor_shown = cursor_now;
        }
        show_title(false);
    }
    end_input_slice(true);
}

void shut_down()
{
    finish_recording();
    pc_error_output = nullptr;
    if (!record_close())
        host_failed(EXIT_OUTPUT_FAILED);
    free_textures();
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    if (SDL_WasInit(0))
        SDL_Quit();
    renderer = nullptr;
    window = nullptr;
    captured = grabbed_instead = lock_pending = false;
    shown_title.clear();
}

// The window's own keys, for the help screen.
constexpr const char* HELP_KEYS = "\n"
                                  "Middle mouse button = brake: the camera stops at once\n"
                                  "Page Up/Page Down or the wheel = climb/descend\n"
                                  "Home/End = look up/down, Delete = level the view\n"
                                  "Ctrl+F10 = release the mouse; a click in the window captures it again\n"
                                  "Ctrl+F5 = screenshot\n"
                                  "Ctrl+Shift+F5 (or Ctrl+Alt+F5) = start or stop recording the flight\n"
                                  "Alt+Enter = fullscreen on and off\n";

const Host WINDOW_HOST = {
    "window", video_mode_changed, nullptr, frame_presented, input_tick, wait_for_key, host_read_line, shut_down, nullptr,
    HELP_KEYS,
};

bool display_named()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return (x && *x) || (wayland && *wayland) || (driver && *driver);
}

int no_window(const std::string& why)
{
    std::fprintf(stderr, "skyroam: cannot open a window: %s\n%s\n", why.c_str(), NO_WINDOW_HINT);
    return EXIT_NO_WINDOW;
}

bool set_in_environment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Above an SDL_VIDEODRIVER that is set but empty, which SDL would take
// for its own default order.
void use_video_driver(const char* drivers) { SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers, SDL_HINT_OVERRIDE); }

// Chooses SDL's video driver unless SDL_VIDEODRIVER does: the Wayland
// compositor when WAYLAND_DISPLAY names one (with X11 behind it, when
// DISPLAY is set too), X11 otherwise. A compositor without a seat would
// crash SDL's start: X11 (Xwayland) then, or, without it, a refusal, which
// is returned ("" when the window may open).
std::string choose_video_driver()
{
    bool x11 = set_in_environment("DISPLAY"), wayland = set_in_environment("WAYLAND_DISPLAY");
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    bool chosen = wanted && *wanted;
    bool wayland_wanted = chosen ? std::strncmp(wanted, "wayland", 7) == 0 : wayland;
    if (!wayland_wanted) {
        if (!chosen && x11)
            use_video_driver("x11");
        return "";
    }
    WaylandSeat seat = probe_wayland_seat();
    if (seat == WaylandSeat::no_seat && (chosen || !x11))
        return "the Wayland compositor offers no seat (no keyboard and no pointer), and SDL cannot start there "
               "without one";
    if (!chosen)
        use_video_driver(seat == WaylandSeat::no_seat ? "x11" : x11 ? "wayland,x11" : "wayland");
    return "";
}

// While SDL starts, the libraries under it write their own lines to
// standard error (the Wayland client's "XDG_RUNTIME_DIR is invalid", SDL's
// log): they go nowhere, and the start says only what it says itself.
class QuietStandardError {
public:
    QuietStandardError()
    {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0)
            dup2(null, STDERR_FILENO);
        if (null >= 0)
            close(null);
    }
    ~QuietStandardError()
    {
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved;
};

// 960x720, or the largest 4:3 size that fits the screen.
void default_window_size(int& width, int& height)
{
    width = DEFAULT_WIDTH;
    height = DEFAULT_HEIGHT;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return;
    int room_width = usable.w, room_height = usable.h - DECORATION_ALLOWANCE;
    if (room_width >= width && room_height >= height)
        return;
    PictureRect fit = fit_picture(std::max(room_width, MIN_WIDTH), std::max(room_height, MIN_HEIGHT), CRT_ASPECT_WIDTH,
                                  CRT_ASPECT_HEIGHT);
    width = fit.width;
    height = fit.height;
}

// Whether the renderer draws with OpenGL that is itself drawn on the CPU
// (Mesa's llvmpipe or softpipe, as under Xvfb or without a GPU's driver),
// and SDL_RENDER_DRIVER does not ask for a renderer by name.
bool opengl_drawn_by_cpu()
{
    if (set_in_environment("SDL_RENDER_DRIVER"))
        return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0 ||
        !SDL_GL_GetCurrentContext())
        return false;
    constexpr unsigned GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(GL_RENDERER_NAME) : nullptr;
    if (!name)
        return false;
    std::string text = reinterpret_cast<const char*>(name);
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"})
        if (text.find(cpu) != std::string::npos)
            return true;
    return false;
}

// Starts SDL's video and makes the window and its renderer; what went
// wrong, or "".
std::string open_window()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return std::string("SDL could not start its video: ") + SDL_GetError();
    // Without a display SDL falls back to drawing nowhere; only take that
    // when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!wanted || !*wanted) && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return "no display could be reached (SDL found only its '" + std::string(driver) + "' driver)";
    int width, height;
    default_window_size(width, height);
    window = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window)
        return std::string("SDL could not make the window: ") + SDL_GetError();
    SDL_SetWindowMinimumSize(window, MIN_WIDTH, MIN_HEIGHT);
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer && opengl_drawn_by_cpu()) {
        // Then SDL's software renderer, straight into the window's memory
        // (not through OpenGL again), costs a fraction of it.
        SDL_DestroyRenderer(renderer);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer)
        return std::string("SDL could not draw into the window: ") + SDL_GetError();
    SDL_RendererInfo info;
    composing = !scaling_by_renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
                std::strcmp(info.name, "software") == 0;
    return "";
}

}  // namespace

int start_window_host()
{
    std::string error;
    if (!read_host_settings(settings, error) || !start_frame_files(settings.frames, error)) {
        std::fprintf(stderr, "skyroam: %s\n", error.c_str());
        return EXIT_BAD_SETTING;
    }
    if (!display_named())
        return no_window("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    std::string why = choose_video_driver();
    if (!why.empty())
        return no_window(why);
    {
        QuietStandardError quiet;
        why = open_window();
        if (!why.empty())
            shut_down();
    }
    if (!why.empty())
        return no_window(why);
    SDL_DisplayMode mode;
    if (settings.hz > 0 && SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window)), &mode) == 0 &&
        mode.refresh_rate >= settings.hz - VSYNC_SLACK_HZ)
        SDL_RenderSetVSync(renderer, 1);
    if (!settings.record.empty() && !record_open(settings.record, error)) {
        shut_down();
        std::fprintf(stderr, "skyroam: %s\n", error.c_str());
        return EXIT_BAD_SETTING;
    }
    start_time = std::chrono::steady_clock::now();
    pace = pace_clock(settings.hz);
    forget_shown_screen(shown);
    shown_output_width = shown_output_height = 0;
    needs_redraw = true;
    presents = 0;
    focused = SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS;
    captured = grabbed_instead = lock_pending = false;
    start_gathered_motion();
    start_wheel();
    drop_typed = false;
    frames_failed = false;
    start_delivery();
    pc_error_output = write_error;
    reset_screenshots();
    clear_capture_notice();
    SDL_StartTextInput();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    pc_host = &WINDOW_HOST;
    return 0;
}

SDL_Window* window_host_window() { return window; }
SDL_Renderer* window_host_renderer() { return renderer; }
bool window_host_mouse_captured() { return captured; }
unsigned long window_host_presents() { return presents; }
void window_host_act_as_on_wayland(bool on) { acting_as_on_wayland = on; }
void window_host_scale_by_renderer(bool on) { scaling_by_renderer = on; }
