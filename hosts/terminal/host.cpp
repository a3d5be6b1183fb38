// The terminal host: the PC's screen drawn in the terminal itself (the
// alternate screen), its keyboard and mouse read from the terminal.
//
// Text mode shows the 80x25 text screen at the top left. Graphics mode
// shows display memory in half-block cells, box-filtered to the largest
// 4:3 picture that fits; each frame writes only the cells that changed, in
// one write. Passes are paced to SKYROAM_HZ. Output never blocks a pass:
// while the terminal has not taken the last frame (the bytes are still
// queued, or it has not yet answered the status query sent after them),
// frames are skipped, and the newest one is drawn as soon as it can be.
#include "hosts/terminal/host.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "hosts/common/captures.h"
#include "hosts/common/console_text.h"
#include "hosts/common/host_exit.h"
#include "hosts/common/input_to_pc.h"
#include "hosts/common/pacing.h"
#include "hosts/common/pass_batches.h"
#include "hosts/common/prompt.h"
#include "hosts/common/rates.h"
#include "hosts/common/record.h"
#include "hosts/common/settings.h"
#include "hosts/common/screenshot.h"
#include "hosts/common/status_text.h"
#include "hosts/common/wheel.h"
#include "media/frame_files.h"
#include "hosts/terminal/input.h"
#include "hosts/terminal/picture.h"
#include "hosts/common/shown_screen.h"
#include "hosts/terminal/screen.h"
#include "hosts/terminal/traits.h"
#include "hosts/terminal/tty.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

constexpr int EXIT_SETUP_ERROR = 2;
constexpr int DEFAULT_COLUMNS = 80;
constexpr int DEFAULT_ROWS = 24;
// Half-block pixels from a terminal's own pixel size, kept within reason.
constexpr double LEAST_PIXEL_ASPECT = 0.5;
constexpr double MOST_PIXEL_ASPECT = 2.0;

// A cell of mouse travel in motion counts: 32 columns or 16 rows (a row is
// about twice as tall as a column is wide) reach the full rate of 256.
constexpr double COUNTS_PER_COLUMN = 8;
constexpr double COUNTS_PER_ROW = 16;
// Space while flying is the brake.
constexpr int KEY_BRAKE = ' ';
// While flying these letters stand in for the flight keys, for terminals
// that do not send Page Up, Page Down, Home, End or Delete: R and F climb
// and descend, T and G look up and down (the pairs stacked as the keys
// are), L levels the view.
struct FlightLetter {
    char letter;
    uint8_t scan;
};
constexpr FlightLetter FLIGHT_LETTERS[] = {
    {'r', SCANS_PAGE_UP.plain}, {'f', SCANS_PAGE_DOWN.plain}, {'t', SCANS_HOME.plain},
    {'g', SCANS_END.plain},     {'l', SCANS_DELETE.plain},
};
constexpr int LETTER_CASE_BIT = 0x20;
// The rates on the status line change at most this often.
constexpr double STATUS_INTERVAL_SECONDS = 0.25;

// How long the rest of an escape sequence may take to follow its last byte
// (ESC alone: the ESC key): a terminal sends a sequence in one go, a person
// never types that fast.
constexpr double ESCAPE_WAIT_SECONDS = 0.025;
// How long leaving may wait for the terminal to take the last output.
constexpr double SHUT_DOWN_SECONDS = 1.0;
constexpr int READ_CHUNK = 4096;
constexpr char ENTER_TERMINAL[] = "\x1B[?1049h\x1B[?7l\x1B[0m\x1B[2J";
constexpr char GRAPHICS_MODES[] = "\x1B[?25l\x1B[?1003h\x1B[?1006h";
constexpr char TEXT_MODES[] = "\x1B[?1003l\x1B[?1006l\x1B[?1000l\x1B[?25h";

// Settings read at start-up: the mouse factor, the colours the terminal
// takes, and whether it lacks UTF-8 (whole cells and ASCII text then).
double mouse_factor;
ColourDepth colour_depth;
bool whole_cells;

// The terminal's size, the picture's place in it and the filters that scale
// to it; set at start-up and on every change of size.
int terminal_columns;
int terminal_rows;
PictureLayout layout;
BoxAxis filter_across;
BoxAxis filter_down;
// The scaled picture, what should be on screen and what is; rewritten per draw.
std::vector<uint32_t> scaled_picture;
Canvas wanted_canvas;
Canvas shown_canvas;
TextShown shown_text;
// The frame the cells show; forgotten with them.
ShownScreen drawn_frame;
// A presented frame that has not been drawn yet (skipped so far).
bool frame_waiting;
// Times the picture was scaled and composed since the host started; counted
// by draw_picture, read by tests through terminal_host_composes.
unsigned long composes;

// Input being decoded, and when the last byte of its unfinished sequence came.
InputDecoder decoder;
double sequence_last_byte;
std::vector<InputEvent> events;
// The mouse's last reported cell (0: none since graphics began) and the
// fractions of a count not yet passed on.
int mouse_column;
int mouse_row;
double mouse_rest_x;
double mouse_rest_y;

// The pace of passes: when the last one was due and how far apart they are.
PaceClock pace;
// The still spell and its batches of passes; written by frame_presented
// and by whatever ends the spell (input, a mode change, a key wait, a signal).
PassBatches batches;
// While the host sleeps a batch long and runs the passes it owes, the
// terminal's input for the PC is held here, with the time the first of it
// came, until the passes due before it have run: each event reaches the PC
// at the pass it would have reached with one pass a tick. Written by
// handle_events and give_held_input.
bool holding;
std::vector<InputEvent> held_events;
double held_at;
// Batch sleeps since the host started; read by tests (from another thread
// too) through terminal_host_batch_waits.
std::atomic<unsigned long> batch_waits;

// Set by Space while flying: the brake goes at the end of the slice.
bool brake_wanted;
// The status line as shown (empty: not shown) and when it was written.
std::string status_shown;
double status_time;

// Failure lines for standard error while it is the terminal itself, kept
// until the terminal is given back; appended by write_error.
bool errors_wait;
std::string waiting_errors;

bool graphics_mode() { return pc_video_mode == VIDEO_MODE_GRAPHICS; }


void read_terminal_size()
{
    winsize size = {};
    bool known = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
    terminal_columns = known ? size.ws_col : DEFAULT_COLUMNS;
    terminal_rows = known ? size.ws_row : DEFAULT_ROWS;
    // Cells are about twice as tall as wide, so a half block is square;
    // a terminal that tells its pixel size says better.
    double pixel_aspect = 1.0;
    if (known && size.ws_xpixel > 0 && size.ws_ypixel > 0)
        pixel_aspect = std::clamp(PIXELS_PER_CELL_ROW * (static_cast<double>(size.ws_xpixel) / terminal_columns) /
                                      (static_cast<double>(size.ws_ypixel) / terminal_rows),
                                  LEAST_PIXEL_ASPECT, MOST_PIXEL_ASPECT);
    PictureLayout fitted = fit_picture_above_status_row(terminal_columns, terminal_rows, pixel_aspect);
    if (fitted.width != layout.width || fitted.height != layout.height) {
        filter_across = box_axis(GRAPHICS_WIDTH, fitted.width);
        filter_down = box_axis(GRAPHICS_HEIGHT, fitted.height);
    }
    layout = fitted;
}

// The rates on the terminal's last row, which the picture leaves free, in
// the terminal's own colours; a capture's notice instead for a few seconds.
// A change of the rates waits a little after the last.
void draw_status_line(std::string& out)
{
    if (last_picture_row(layout) >= terminal_rows - 1)
        return;
    double time = now();
    std::string notice = shown_capture_notice();
    if (notice.empty() && !status_shown.empty() && time - status_time < STATUS_INTERVAL_SECONDS)
        return;
    std::string text = (notice.empty() ? status_text(delivered_rates()) : notice);
    text = text.substr(0, static_cast<size_t>(terminal_columns));
    if (text == status_shown)
        return;
    move_cursor(terminal_rows - 1, 0, out);
    out += "\x1B[0m" + text + "\x1B[K";
    status_shown = text;
    status_time = time;
}

// Draws the frame, or only the status line when the frame is the one the
// terminal shows already: then there is nothing to scale or compose.
void draw_picture()
{
    std::string out;
    if (screen_differs(drawn_frame, false)) {
        scale_picture(pc_display_ram, pc_dac, filter_across, filter_down, scaled_picture);
        compose_canvas(layout, scaled_picture, colour_depth, wanted_canvas, whole_cells);
        composes++;
        draw_changed_cells(wanted_canvas, colour_depth, shown_canvas, out);
        remember_screen(drawn_frame, false);
    }
    draw_status_line(out);
    frame_waiting = false;
    if (out.empty())
        return;
    // The cursor waits at the top left: a terminal that shrinks keeps the
    // rows above the cursor, and the shell's screen with them.
    move_cursor(0, 0, out);
    queue_output(out);
    send_status_query();
    flush_some();
}

void draw_text()
{
    std::string out;
    draw_text_screen(pc_text_screen, terminal_columns, terminal_rows, shown_text, out, whole_cells);
    queue_output(out);
    flush_all(NO_DEADLINE);
}

// Draws the picture when one waits and the terminal can take it.
void draw_picture_if_ready()
{
    if (graphics_mode() && frame_waiting && ready_for_frame())
        draw_picture();
}

// Forgets what the terminal shows, so the next draw writes every cell.
void forget_screen()
{
    shown_canvas = Canvas();
    shown_text = TextShown();
    forget_shown_screen(drawn_frame);
    status_shown.clear();
    mouse_column = mouse_row = 0;
}

void redraw_screen()
{
    forget_screen();
    if (graphics_mode()) {
        frame_waiting = true;
        draw_picture_if_ready();
    } else {
        draw_text();
    }
}

// After the shell continued us: take the terminal again and draw it anew.
void take_terminal_again()
{
    take_terminal_modes();
    stopped_by_user = 0;
    pending_output.clear();  // the rest of a cut-off frame would only be noise now
    pending_sent = 0;
    frames_in_flight = 0;
    queue_output(ENTER_TERMINAL);
    queue_output(graphics_mode() ? GRAPHICS_MODES : TEXT_MODES);
    read_terminal_size();
    redraw_screen();
}

// Mouse travel from one report to the next, in counts.
void mouse_moved_to(int column, int row)
{
    if (mouse_column > 0) {
        double x = (column - mouse_column) * COUNTS_PER_COLUMN * mouse_factor + mouse_rest_x;
        double y = (row - mouse_row) * COUNTS_PER_ROW * mouse_factor + mouse_rest_y;
        double whole_x = std::trunc(x), whole_y = std::trunc(y);
        mouse_rest_x = x - whole_x;
        mouse_rest_y = y - whole_y;
        deliver_motion(static_cast<int32_t>(whole_x), static_cast<int32_t>(whole_y));
    }
    mouse_column = column;
    mouse_row = row;
}

// In graphics the arrows fly like the mouse; elsewhere they are the keys
// they are (which the program ignores).
void arrow_pressed(int scan)
{
    if (!graphics_mode()) {
        deliver_key(0);
        deliver_key(static_cast<uint8_t>(scan));
        return;
    }
    deliver_arrow_motion(static_cast<uint8_t>(scan));
}

// The end of a slice of input: the brake, if Space asked for it, then the
// record's line.
void end_slice(bool waited)
{
    if (brake_wanted) {
        brake_wanted = false;
        mouse_rest_x = mouse_rest_y = 0;
        deliver_brake();
    }
    record_end_slice(waited, pc_keys_waiting());
}

// The flight key a letter stands for while flying, or 0.
uint8_t flight_letter_scan(int code)
{
    for (const FlightLetter& f : FLIGHT_LETTERS)
        if ((code | LETTER_CASE_BIT) == f.letter)
            return f.scan;
    return 0;
}

// One event of the terminal's input, handled now.
void handle_event(const InputEvent& e)
{
    switch (e.kind) {
        case InputKind::key:
            if (graphics_mode() && e.code == KEY_BRAKE) {
                brake_wanted = true;
            } else if (uint8_t scan = graphics_mode() ? flight_letter_scan(e.code) : 0) {
                deliver_key(KEY_EXTENDED);
                deliver_key(scan);
            } else {
                deliver_key(static_cast<uint8_t>(e.code));
            }
            break;
        case InputKind::wheel:
            if (graphics_mode())
                gather_wheel(e.code);
            break;
        case InputKind::extended_key:
            if (e.code == SCANS_F5.ctrl) {  // a host key, as in the window
                save_screenshot(false);
                if (graphics_mode())
                    frame_waiting = true;  // the status row shows where it went
                break;
            }
            deliver_key(0);
            deliver_key(static_cast<uint8_t>(e.code));
            break;
        case InputKind::text:
            deliver_text(e.text.data(), e.text.size());
            break;
        case InputKind::arrow:
            arrow_pressed(e.code);
            break;
        case InputKind::mouse:
            if (graphics_mode())
                mouse_moved_to(e.x, e.y);
            break;
        case InputKind::status_report:
            status_answer_arrived(false);
            break;
        case InputKind::position_report:
            if (!status_answer_arrived(true) && e.code == 1) {  // F3 with a modifier
                deliver_key(0);
                deliver_key(static_cast<uint8_t>(SCANS_F3.plain));
            }
            break;
    }
}

// Whether an event is the terminal's answer to the pacing query: the
// host's own business, handled at once even while input is held.
bool answer_for_host(const InputEvent& e)
{
    if (e.kind == InputKind::status_report)
        return true;
    return e.kind == InputKind::position_report && status_answer_arrived(true);
}

void handle_events()
{
    for (const InputEvent& e : events) {
        if (holding && !answer_for_host(e)) {
            if (held_events.empty())
                held_at = now();
            held_events.push_back(e);
            continue;
        }
        if (holding && e.kind == InputKind::position_report)
            continue;  // answered above
        handle_event(e);
        if (e.kind != InputKind::status_report && e.kind != InputKind::position_report)
            end_still_spell(batches);
    }
    events.clear();
}

// The input held while batching, given to the PC now; the passes go on
// one a tick again when there was any.
void give_held_input()
{
    holding = false;
    batches.catch_up_to = 0;
    std::vector<InputEvent> input;
    input.swap(held_events);
    for (const InputEvent& e : input)
        handle_event(e);
    if (!input.empty())
        end_still_spell(batches);
}

// Reads and decodes what the terminal has sent.
void read_input()
{
    char bytes[READ_CHUNK];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            terminal_lost();
        if (n <= 0)
            break;
        decode_input(decoder, bytes, static_cast<size_t>(n), events);
        if (decoder_waiting(decoder))
            sequence_last_byte = now();
        if (n < static_cast<ssize_t>(sizeof bytes))
            break;
    }
    handle_events();
}

// An unfinished sequence that has waited long enough is decided.
void settle_sequence()
{
    if (decoder_waiting(decoder) && now() - sequence_last_byte >= ESCAPE_WAIT_SECONDS) {
        decode_timeout(decoder, events);
        handle_events();
    }
}

void handle_wake_ups()
{
    char bytes[64];
    while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (resumed || size_changed)
        end_still_spell(batches);
    if (resumed) {
        resumed = 0;
        if (stopped_by_user || terminal_taken)
            take_terminal_again();
    }
    if (size_changed) {
        size_changed = 0;
        int columns = terminal_columns, rows = terminal_rows;
        PictureLayout before = layout;
        read_terminal_size();
        if (columns != terminal_columns || rows != terminal_rows)
            redraw_screen();
        else if (before.left != layout.left || before.top != layout.top || before.width != layout.width ||
                 before.height != layout.height) {
            forget_shown_screen(drawn_frame);  // the same cells, another picture in them
            frame_waiting = true;
        }
    }
}

// Serves the terminal until the deadline (NO_DEADLINE, or keys_end_wait:
// until a key is queued): reads input, writes queued output, follows
// changes of size, and draws a skipped frame once the terminal is ready
// for it. A batch's sleep also ends with the first input held, or a
// signal that ends the still spell.
void serve_terminal(double deadline, bool keys_end_wait = false)
{
    for (;;) {
        handle_wake_ups();
        draw_picture_if_ready();
        settle_sequence();
        if ((keys_end_wait || std::isinf(deadline)) && pc_keys_waiting() > 0)
            return;
        if (holding && (!held_events.empty() || !batches.batching))
            return;
        double wake = deadline;
        if (decoder_waiting(decoder))
            wake = std::min(wake, sequence_last_byte + ESCAPE_WAIT_SECONDS);
        if (graphics_mode() && frame_waiting && status_answers == StatusAnswers::unknown && !output_pending())
            wake = std::min(wake, probe_sent + STATUS_PROBE_SECONDS);
        pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}, {output_fd, POLLOUT, 0}};
        nfds_t count = output_pending() ? 3 : 2;
        int ready = poll(fds, count, milliseconds_until(wake));
        if (ready < 0 && errno != EINTR)
            terminal_lost();
        if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)))
            terminal_lost();
        if (ready > 0 && (fds[0].revents & POLLIN))
            read_input();
        if (ready > 0 && count == 3 && fds[2].revents)
            flush_some();
        if (now() >= deadline)
            return;
    }
}

// Waits for a pass's tick, serving the terminal meanwhile; at a slow pace
// a key ends the wait. A pass owed (its tick is not after the time the
// passes catch up to) runs at once; once they have caught up, the input
// held meanwhile reaches the PC, in the wait of the first pass whose tick
// is after it came. While batching, the host sleeps past the tick, a batch
// long, or until input or a signal ends the sleep, then catches up to then.
void wait_for_pass(double tick, bool keys_cut)
{
    for (;;) {
        if (batches.catch_up_to >= tick) {
            serve_terminal(now());  // no wait: output, signals, input to hold
            return;
        }
        if (holding && !held_events.empty() && held_at >= tick) {
            batches.catch_up_to = held_at;  // passes still owed before the input came
            continue;
        }
        if (holding)
            give_held_input();
        if (!batches.batching) {
            serve_terminal(tick, keys_cut);
            return;
        }
        holding = true;
        batch_waits++;
        serve_terminal(tick + BATCH_SECONDS);
        batches.catch_up_to = held_events.empty() ? now() : held_at;
        if (batches.catch_up_to < tick)  // input before this pass's tick: it reaches this pass
            give_held_input();
    }
}

void pace_pass()
{
    bool keys_cut = keys_cut_waits(pace);
    wait_for_pass(batch_pace_tick(pace, batches, now()), keys_cut);
    if (keys_cut && pc_keys_waiting() > 0)
        pace.started = false;
}

void write_waiting_errors()
{
    std::fputs(waiting_errors.c_str(), stderr);
    waiting_errors.clear();
}

// A failure line of the program, on standard error too.
void write_error(const char* text)
{
    if (errors_wait)
        waiting_errors += error_line(text);
    else
        std::fputs(error_line(text).c_str(), stderr);
}

[[noreturn]] void fail(const std::string& message)
{
    restore_terminal();
    write_waiting_errors();
    std::fprintf(stderr, "skyroam: %s\n", message.c_str());
    std::exit(EXIT_SETUP_ERROR);
}

void video_mode_changed(int)
{
    give_held_input();
    end_still_spell(batches);
    queue_output(graphics_mode() ? GRAPHICS_MODES : TEXT_MODES);
    forget_screen();
    if (graphics_mode()) {
        pace.started = false;  // the first pass after the help screen starts the count again
        frame_waiting = true;  // the cleared screen
        draw_picture_if_ready();
        flush_some();
    } else {
        draw_text();
    }
}

void console_written(const char*)
{
    if (!graphics_mode())
        draw_text();
}

void frame_presented()
{
    if (std::string error; !write_frame_file(error))
        fail(error);
    if (!graphics_mode())
        return;
    frame_waiting = true;
    flush_some();
    unsigned long composed = composes;
    draw_picture_if_ready();
    // Still: the frame was the one shown already, so nothing was drawn
    // (input during the wait below ends the spell).
    if (pace.period > 0)
        note_pass(batches, composes == composed && !frame_waiting);
    pace_pass();
}

void input_tick()
{
    serve_terminal(now());
    if (decoder_waiting(decoder)) {
        serve_terminal(sequence_last_byte + ESCAPE_WAIT_SECONDS);
        settle_sequence();
    }
    end_slice(false);
}

void wait_for_key()
{
    give_held_input();
    end_still_spell(batches);
    if (graphics_mode())
        draw_picture_if_ready();
    else
        draw_text();
    serve_terminal(NO_DEADLINE);
    end_slice(true);
}

// Leaves tidily: the last output goes out, the terminal's modes come back,
// and the answers still on their way are read here rather than by the shell.
void shut_down()
{
    pc_error_output = nullptr;
    if (!record_close())
        host_failed(EXIT_OUTPUT_FAILED);
    if (!terminal_taken)
        return;
    flush_all(now() + SHUT_DOWN_SECONDS);
    pending_output.clear();  // what the terminal would not take in time; the CAN below ends it cleanly
    pending_sent = 0;
    queue_output(RESTORE_TERMINAL);
    if (status_answers == StatusAnswers::answered)
        send_status_query();
    double deadline = now() + std::max(SHUT_DOWN_SECONDS, answer_wait_ms / 1000.0);
    flush_all(deadline);
    while (frames_in_flight > 0 && status_answers == StatusAnswers::answered && now() < deadline) {
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, milliseconds_until(deadline)) <= 0 || (p.revents & (POLLHUP | POLLERR)))
            break;
        char bytes[READ_CHUNK];
        ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0)
            break;
        decode_input(decoder, bytes, static_cast<size_t>(n), events);
        for (const InputEvent& e : events)
            if (e.kind == InputKind::status_report || e.kind == InputKind::position_report)
                status_answer_arrived(e.kind == InputKind::position_report);
        events.clear();
    }
    terminal_taken = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    tcflush(STDIN_FILENO, TCIFLUSH);
    close(output_fd);
    output_fd = -1;
    write_waiting_errors();
}

// The terminal's own keys, for the help screen.
constexpr const char* HELP_KEYS = "\n"
                                  "Space = brake: the camera stops at once\n"
                                  "Page Up/Page Down or R/F = climb/descend\n"
                                  "Home/End or T/G = look up/down, Delete or L = level the view\n"
                                  "Arrow keys = one step more turning or speed per press\n"
                                  "Ctrl+F5 = screenshot (where the terminal passes the key on)\n"
                                  "Ctrl+C = quit at once, Ctrl+Z = suspend\n";

const Host TERMINAL_HOST = {
    "terminal", video_mode_changed, console_written, frame_presented, input_tick, wait_for_key, host_read_line,
    shut_down, nullptr, HELP_KEYS,
};

bool open_output()
{
    char name[256];
    if (ttyname_r(STDOUT_FILENO, name, sizeof name) == 0)
        output_fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (output_fd < 0)
        output_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);  // shares the shell's flags: writes may wait
    return output_fd >= 0;
}

}  // namespace

bool terminal_usable()
{
    const char* term = std::getenv("TERM");
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
}

unsigned long terminal_host_composes() { return composes; }

unsigned long terminal_host_batch_waits() { return batch_waits; }

double terminal_host_last_tick() { return pace.last; }

int start_terminal_host()
{
    // The same settings as the window's; those of its picture do not apply here.
    HostSettings settings;
    std::string error;
    if (!read_host_settings(settings, error) || !start_frame_files(settings.frames, error)) {
        std::fprintf(stderr, "skyroam: %s\n", error.c_str());
        return EXIT_SETUP_ERROR;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("skyroam: the terminal host needs a terminal on standard input and output\n", stderr);
        return EXIT_SETUP_ERROR;
    }
    pace = pace_clock(settings.hz);
    composes = 0;
    batches = PassBatches();
    holding = false;
    held_events.clear();
    batch_waits = 0;
    mouse_factor = settings.mouse;
    TerminalEnvironment environment = terminal_environment();
    colour_depth = terminal_colour_depth(environment);
    whole_cells = !terminal_speaks_utf8(environment);
    if (whole_cells)  // on the shell's screen, where it stays after the run
        std::fputs(whole_cells_notice(environment).c_str(), stderr);
    if (tcgetattr(STDIN_FILENO, &saved_modes) != 0 || !open_output() || pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::fprintf(stderr, "skyroam: cannot take over the terminal: %s\n", std::strerror(errno));
        return EXIT_SETUP_ERROR;
    }
    if (!settings.record.empty() && !record_open(settings.record, error)) {
        std::fprintf(stderr, "skyroam: %s\n", error.c_str());
        return EXIT_SETUP_ERROR;
    }

    static bool exit_hook_set = false;
    if (!exit_hook_set && std::atexit(restore_at_exit) == 0)
        exit_hook_set = true;
    install_signal_handlers();
    take_terminal_modes();
    layout = PictureLayout();
    read_terminal_size();
    forget_screen();
    queue_output(ENTER_TERMINAL);
    send_status_probe();  // the answers tell whether frames can wait for one, and for which
    flush_some();
    brake_wanted = false;
    reset_screenshots();
    clear_capture_notice();
    start_delivery();
    start_wheel();
    errors_wait = isatty(STDERR_FILENO);
    waiting_errors.clear();
    pc_error_output = write_error;
    pc_host = &TERMINAL_HOST;
    return 0;
}
