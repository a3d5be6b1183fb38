// What the terminal host's whole-run tests share: small scenes, shell
// helpers and the viewer in a tmux session of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "media/png.h"
#include "hosts/terminal/picture.h"
#include "test_support.h"

namespace terminal_test {

using namespace std::chrono_literals;

// A scene of three coloured walls in front of the start camera.
std::string walls_scene();

// Walls all around the start camera, facing it: turning always changes the view.
std::string ring_scene();

// The process id of a child of parent (the viewer, of the pane's shell), or -1.
pid_t child_of(pid_t parent);

// A string as one word of a shell command line.
std::string shell_quote(const std::string& s);

// The output of a shell command line.
std::string output_of(const std::string& command);

// True when tmux can be run.
bool tmux_installed();

// True when something is at path.
bool exists(const std::string& path);

// A picture as the terminal should show it, worked out on its own terms:
// each half-block pixel the plain average of the source area it covers.
std::vector<uint32_t> expected_picture(const std::string& frame, const uint8_t palette[256][3], int width, int height);

// True when two colours differ by at most 1 in each component and agree
// in the bits above them.
bool close_colours(uint64_t a, uint64_t b);

// The viewer in a detached tmux session on a private server: keys go in
// with send-keys, the screen comes out of capture-pane.
class TerminalInTmux : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tmux_installed())
            GTEST_SKIP() << "tmux is not installed (scripts/deps test installs it)";
        dir = test::make_temp_dir();
        frames = dir + "/frames";
        mkdir(frames.c_str(), 0700);
        test::write_file(dir + "/scene.v10", walls_scene());
        server = dir + "/tmux.socket";  // a server of our own, gone with the folder
    }
    void TearDown() override
    {
        if (!server.empty())
            tmux("kill-server");
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }

    std::string tmux(const std::string& args)
    {
        return output_of("tmux -S " + shell_quote(server) + " -f /dev/null " + args + " 2>&1");
    }

    // Starts the viewer in a pane of columns x rows, with the environment
    // entries given (and the arguments, shell words), after the shell
    // commands of prelude; the shell around it records stty and the exit
    // status, then what input was left unread (in "leftover", as cat -v
    // shows it).
    void start(int columns, int rows, const std::string& environment, const std::string& arguments = "",
               const std::string& prelude = "")
    {
        // The trap keeps the shell going when Ctrl+C ends the viewer.
        std::string script = "trap : INT; cd " + shell_quote(dir) + " && stty -g > before && " + prelude +
                             " env -u DISPLAY -u WAYLAND_DISPLAY " +
                             "-u SKYROAM_HOST -u COLORTERM -u STY -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 SKYROAM_FRAMES=frames " + environment + " " +
                             shell_quote(SKYROAM_BINARY) + " " + arguments + "; echo $? > status; stty -g > after.part; " +
                             "stty -icanon -echo min 0 time 3; cat -v > leftover; stty \"$(cat before)\"; " +
                             "mv after.part after; exec sleep 120";
        tmux("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
             shell_quote(script));
    }

    void keys(const std::string& args) { tmux("send-keys -t t " + args); }
    pid_t viewer_pid() { return child_of(std::stoi(tmux("display -p -t t '#{pane_pid}'"))); }
    // Sends bytes as the terminal would, here an any-motion SGR mouse report.
    void mouse_at(int column, int row)
    {
        std::string report = "\x1b[<35;" + std::to_string(column) + ";" + std::to_string(row) + "M", hex;
        for (char c : report) {
            char byte[8];
            std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(c));
            hex += byte;
        }
        keys("-H" + hex);
    }
    std::string screen() { return tmux("capture-pane -p -t t"); }
    std::string flags()
    {
        return tmux("display -p -t t '#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag} #{wrap_flag}'");
    }

    // Waits until the screen shows text; false after the time limit.
    bool wait_for(const std::string& text)
    {
        for (auto end = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(30ms))
            if (screen().find(text) != std::string::npos)
                return true;
        return false;
    }

    // Waits until the program has ended; its exit status, or -1.
    int wait_for_exit()
    {
        for (auto end = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(30ms))
            if (exists(dir + "/after"))
                return std::stoi(test::read_file(dir + "/status"));
        return -1;
    }

    void expect_terminal_restored()
    {
        EXPECT_EQ(test::read_file(dir + "/after"), test::read_file(dir + "/before")) << "stty modes";
        EXPECT_EQ(flags(), "0 0 0 1 1\n") << "alternate screen, mouse, SGR mouse, cursor, wrap";
        std::string s = screen();
        EXPECT_EQ(s.find("[0n"), std::string::npos) << "late answers reached the shell: " << s;
        EXPECT_EQ(s.find("[<"), std::string::npos) << "mouse reports reached the shell: " << s;
        EXPECT_EQ(test::read_file(dir + "/leftover"), "") << "input left for the shell to read";
    }

    // Cells of the screen with colours, from capture-pane -e.
    struct Cell {
        std::string ch;
        uint64_t fg, bg;
    };
    static constexpr uint64_t DEFAULT_COLOUR = 1ull << 40;
    static constexpr uint64_t PALETTE = 1ull << 32;  // 256-colour entries are PALETTE + n

    std::vector<std::vector<Cell>> cells()
    {
        std::string text = tmux("capture-pane -p -e -N -t t");
        std::vector<std::vector<Cell>> rows(1);
        uint64_t fg = DEFAULT_COLOUR, bg = DEFAULT_COLOUR;
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '\n') {
                rows.emplace_back();
                i++;
            } else if (text[i] == '\x1b') {
                size_t end = text.find('m', i);
                std::vector<int> p;
                std::string params = text.substr(i + 2, end - i - 2);
                for (size_t at = 0; at <= params.size();) {
                    size_t semi = std::min(params.find(';', at), params.size());
                    p.push_back(semi > at ? std::stoi(params.substr(at, semi - at)) : 0);
                    at = semi + 1;
                }
                for (size_t k = 0; k < p.size(); k++) {
                    if (p[k] == 0)
                        fg = bg = DEFAULT_COLOUR;
                    else if (p[k] == 39)
                        fg = DEFAULT_COLOUR;
                    else if (p[k] == 49)
                        bg = DEFAULT_COLOUR;
                    else if ((p[k] == 38 || p[k] == 48) && p[k + 1] == 2) {
                        (p[k] == 38 ? fg : bg) = static_cast<uint64_t>(p[k + 2]) << 16 | p[k + 3] << 8 | p[k + 4];
                        k += 4;
                    } else if ((p[k] == 38 || p[k] == 48) && p[k + 1] == 5) {
                        (p[k] == 38 ? fg : bg) = PALETTE + p[k + 2];
                        k += 2;
                    }
                }
                i = end + 1;
            } else {
                auto b = static_cast<uint8_t>(text[i]);
                size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                rows.back().push_back({text.substr(i, length), fg, bg});
                i += length;
            }
        }
        return rows;
    }

    // Checks every cell against the newest frame file, box-filtered to the
    // layout of a columns x rows terminal: the picture, and black around it.
    void expect_picture(int columns, int rows, bool palette_256)
    {
        std::vector<std::string> shown = test::read_frames(frames);
        ASSERT_FALSE(shown.empty());
        std::string pixels, error;
        int w = 0, h = 0;
        uint8_t palette[256][3];
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06zu.png", shown.size() - 1);
        ASSERT_TRUE(read_indexed_png(frames + name, pixels, w, h, palette, error)) << error;
        PictureLayout layout = fit_picture_above_status_row(columns, rows, 1.0);
        std::vector<uint32_t> picture = expected_picture(pixels, palette, layout.width, layout.height);
        auto expected = [&](int x, int y) -> uint32_t {
            x -= layout.left;
            y -= layout.top;
            return x >= 0 && y >= 0 && x < layout.width && y < layout.height ? picture[y * layout.width + x] : 0;
        };
        // Equal up to the rounding of the last bit of an average.
        auto matches = [&](uint64_t shown_colour, uint32_t rgb) {
            if (!palette_256)
                return close_colours(shown_colour, rgb);
            for (int d : {0, 1, -1, 0x10101, -0x10101, 0x100, -0x100, 0x10000, -0x10000, 0x101, -0x101})
                if (shown_colour == PALETTE + nearest_256_colour(static_cast<uint32_t>(
                                                  std::clamp<int64_t>(int64_t{rgb} + d, 0, 0xFFFFFF))))
                    return true;
            return false;
        };
        auto screen_cells = cells();
        ASSERT_GE(static_cast<int>(screen_cells.size()), rows);
        auto in_picture = [&](int c, int pixel_row) {
            return c >= layout.left && c < layout.left + layout.width && pixel_row >= layout.top &&
                   pixel_row < layout.top + layout.height;
        };
        // A last row the picture leaves free is the status line with the rates.
        int picture_rows = rows;
        if ((layout.top + layout.height - 1) / 2 < rows - 1) {
            picture_rows = rows - 1;
            std::string status;
            for (const Cell& cell : screen_cells[rows - 1])
                status += cell.ch;
            EXPECT_EQ(status.rfind("turn ", 0), 0u) << "status line: " << status;
        }
        int wrong = 0;
        for (int r = 0; r < picture_rows; r++) {
            ASSERT_LE(static_cast<int>(screen_cells[r].size()), columns) << "row " << r;
            for (int c = 0; c < columns; c++) {
                // The band around the picture is cleared to black, which tmux
                // keeps as cleared cells that it does not show.
                bool band = !in_picture(c, 2 * r) && !in_picture(c, 2 * r + 1);
                if (c >= static_cast<int>(screen_cells[r].size())) {
                    if (!band && wrong++ < 5)
                        ADD_FAILURE() << "cell " << r << "," << c << " of the picture is missing";
                    continue;
                }
                const Cell& cell = screen_cells[r][c];
                uint64_t upper = cell.ch == "\xE2\x96\x80" ? cell.fg : cell.bg;
                if (cell.ch != " " && cell.ch != "\xE2\x96\x80")
                    upper = DEFAULT_COLOUR;  // not a picture cell at all
                bool fine = matches(upper, expected(c, 2 * r)) && matches(cell.bg, expected(c, 2 * r + 1));
                if (!fine && wrong++ < 5)
                    ADD_FAILURE() << "cell " << r << "," << c << ": " << std::hex << upper << "/" << cell.bg
                                  << " where " << expected(c, 2 * r) << "/" << expected(c, 2 * r + 1);
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    std::string dir, frames, server;
};

}  // namespace terminal_test
