/*
 * Supplies what the terminal tests share: scenes as V10 bytes, helpers for shell commands and
 * processes, and a reference picture to hold the screen against. The scene builders collect
 * vertices and polygons and hand both to test::v10_bytes. The reference scales a 320 x 200 frame
 * by floating-point area averages, apart from the host's integer weights, and close_colours then
 * allows for the rounding between the two.
 */
#include "terminal_support.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace terminal_test {

// A scene of three coloured walls in front of the start camera.
std::string walls_scene()
{
    std::vector<test::V10Vertex> vertices;
    std::vector<test::V10Polygon> polygons;
    auto wall = [&](int16_t x0, int16_t x1, int16_t z0, int16_t z1, int16_t y, uint8_t colour) {
        // Index of the wall's first corner, taken before the insert; the polygon names the four
        // corners from there on.
        auto i = static_cast<int16_t>(vertices.size());
        vertices.insert(vertices.end(), {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}});
        polygons.push_back({{i, static_cast<int16_t>(i + 1), static_cast<int16_t>(i + 2), static_cast<int16_t>(i + 3)},
                            colour});
    };
    wall(-300, -100, -100, 200, 0, 2);
    wall(100, 300, -100, 150, -200, 3);
    wall(-50, 50, -100, 300, -400, 12);
    return test::v10_bytes(vertices, polygons);
}

// Walls all around the start camera, facing it: turning always changes the view.
std::string ring_scene()
{
    constexpr int WALLS = 24;
    // Twenty-four flat walls touching a circle of 600 need a half width of 600 * tan(7.5 degrees),
    // about 79, to meet. With 80 they overlap slightly and leave no gap.
    constexpr double RADIUS = 600, HALF_WIDTH = 80, PI = 3.14159265358979;
    std::vector<test::V10Vertex> vertices;
    std::vector<test::V10Polygon> polygons;
    for (int k = 0; k < WALLS; k++) {
        double ux = std::sin(2 * PI * k / WALLS), uy = std::cos(2 * PI * k / WALLS);
        // (tx, ty) is at right angles to the direction outwards. For k = 0 the centre is (0, 1624)
        // and the wall runs along x from -80 to 80.
        double cx = RADIUS * ux, cy = 1024 + RADIUS * uy, tx = -uy * HALF_WIDTH, ty = ux * HALF_WIDTH;
        auto at = [](double v) { return static_cast<int16_t>(std::lround(v)); };
        auto i = static_cast<int16_t>(vertices.size());
        // Heights and colours vary so that neighbours look different: wall 7 reaches from -120 to
        // 120 in colour 8.
        int16_t low = static_cast<int16_t>(-100 - 10 * (k % 5)), high = static_cast<int16_t>(100 + 20 * (k % 3));
        vertices.insert(vertices.end(), {{at(cx - tx), at(cy - ty), low},
                                         {at(cx - tx), at(cy - ty), high},
                                         {at(cx + tx), at(cy + ty), high},
                                         {at(cx + tx), at(cy + ty), low}});
        polygons.push_back({{i, static_cast<int16_t>(i + 1), static_cast<int16_t>(i + 2), static_cast<int16_t>(i + 3)},
                            static_cast<uint8_t>(1 + k % 15)});
    }
    return test::v10_bytes(vertices, polygons);
}

// The process id of the viewer: the child of the pane's shell.
pid_t child_of(pid_t parent)
{
    // The child may not have started yet, so /proc is searched up to 100 times with 20 ms between,
    // for two seconds or a little more; after that the result is -1.
    for (int tries = 0; tries < 100; tries++, std::this_thread::sleep_for(20ms))
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::string stat = test::read_file(entry.path() / "stat");
            // The command name stands in parentheses and may itself hold spaces or a ')', so the
            // fields are read from after the last one: the state, then the parent's id.
            size_t close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            int ppid = 0;
            char state = 0;
            if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
                return std::stoi(name);
        }
    return -1;
}

// Wraps the text in single quotes. A quote inside closes them, adds an escaped quote and opens
// them again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The output of a shell command line.
std::string output_of(const std::string& command)
{
    std::string out;
    // If popen fails the result is empty, just as for a command that prints nothing. Standard
    // error is not captured.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

bool tmux_installed() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// True for whatever kind of file is there, folders and sockets included; stat follows links, so a
// dangling one counts as absent.
bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A picture as the terminal should show it, worked out on its own terms:
// each half-block pixel the plain average of the source area it covers.
std::vector<uint32_t> expected_picture(const std::string& frame, const uint8_t palette[256][3], int width, int height)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // The source span of this pixel, with fractions: at height 48, row 1 covers 4.17 to
            // 8.33, so source rows 4 to 8 count with 0.83, 1, 1, 1 and 0.33.
            double x0 = x * 320.0 / width, x1 = (x + 1) * 320.0 / width;
            double y0 = y * 200.0 / height, y1 = (y + 1) * 200.0 / height;
            double sum[3] = {0, 0, 0}, area = 0;
            for (int sy = static_cast<int>(y0); sy < y1 && sy < 200; sy++)
                for (int sx = static_cast<int>(x0); sx < x1 && sx < 320; sx++) {
                    double w = (std::min<double>(x1, sx + 1) - std::max<double>(x0, sx)) *
                               (std::min<double>(y1, sy + 1) - std::max<double>(y0, sy));
                    // char may be signed, and without the cast colours from 128 up would give a
                    // negative index.
                    auto index = static_cast<uint8_t>(frame[sy * 320 + sx]);
                    for (int c = 0; c < 3; c++)
                        sum[c] += w * palette[index][c];
                    area += w;
                }
            uint32_t rgb = 0;
            for (int c = 0; c < 3; c++)
                rgb = rgb << 8 | static_cast<uint32_t>(std::lround(sum[c] / area));
            out.push_back(rgb);
        }
    return out;
}

// Lets each channel differ by one step, so 0x7F8081 matches 0x808080. The bits above the 24 must
// be equal, which keeps a marker up there from passing as black.
bool close_colours(uint64_t a, uint64_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
            return false;
    return (a >> 24) == (b >> 24);
}

}  // namespace terminal_test
