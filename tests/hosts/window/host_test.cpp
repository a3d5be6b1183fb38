// The window host under SDL's offscreen video driver: keys, mouse, the
// picture read back from the window, screenshots, the record and its replay.
#include <gtest/gtest.h>

#include <SDL.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mouse_camera.h"
#include "app/viewer.h"
#include "hosts/common/console_font.h"
#include "hosts/common/host_exit.h"
#include "media/png.h"
#include "hosts/common/prompt.h"
#include "hosts/common/replay.h"
#include "hosts/window/host.h"
#include "sdl_events.h"
#include "hosts/common/screen_picture.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "scene/trig.h"
#include "scene/v10.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder, removed again with the object.
struct TempFolder {
    fs::path path = test::make_temp_dir();
    ~TempFolder() { fs::remove_all(path); }
};

std::string read_file(const fs::path& path) { return test::read_file(path.string()); }

// A small V10 scene: boxes in front of the start position, so every frame
// of a flight shows something and differs from the last.
std::string box_scene()
{
    struct Box {
        int16_t x, y, height;
        uint8_t color;
    };
    const Box boxes[] = {{-200, 200, 150, 3}, {50, 0, 250, 2}, {300, -300, 100, 12}, {-500, -200, 300, 5}};
    // Top and four sides of each box, counter-clockwise seen from outside.
    const int16_t faces[5][4] = {{4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    constexpr int16_t GROUND = -60, SIDE = 100;
    std::vector<test::V10Vertex> vertices;
    std::vector<test::V10Polygon> polygons;
    for (const Box& b : boxes) {
        int16_t first = static_cast<int16_t>(vertices.size());
        for (int16_t z : {GROUND, b.height})
            for (int corner = 0; corner < 4; corner++)
                vertices.push_back({static_cast<int16_t>(b.x + (corner == 1 || corner == 2 ? SIDE : 0)),
                                    static_cast<int16_t>(b.y + (corner >= 2 ? SIDE : 0)), z});
        for (const auto& f : faces) {
            test::V10Polygon p{{}, b.color};
            for (int16_t i : f)
                p.index.push_back(static_cast<int16_t>(first + i));
            polygons.push_back(p);
        }
    }
    return test::v10_bytes(vertices, polygons);
}

using test::click_event;
using test::drop_event;
using test::key_event;
using test::motion_event;
using test::push;
using test::text_event;
using test::window_event;

std::vector<int> take_keys()
{
    std::vector<int> keys;
    while (pc_keys_waiting() > 0)
        keys.push_back(pc_read_key());
    return keys;
}

uint32_t argb_of(const uint8_t rgb[3])
{
    return 0xFF000000u | widen_dac_component(rgb[0]) << 16 | widen_dac_component(rgb[1]) << 8 | widen_dac_component(rgb[2]);
}

std::vector<uint32_t> window_pixels(int& width, int& height)
{
    SDL_GetRendererOutputSize(window_host_renderer(), &width, &height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    EXPECT_EQ(SDL_RenderReadPixels(window_host_renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4), 0)
        << SDL_GetError();
    return pixels;
}

// The text screen's rows, each without its trailing blanks, one line each.
std::string screen_text()
{
    std::string text;
    for (int r = 0; r < TEXT_ROWS; r++) {
        std::string row(reinterpret_cast<const char*>(pc_text_screen.cells[r]), TEXT_COLUMNS);
        text += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
    }
    return text.substr(0, text.find_last_not_of('\n') + 1) + "\n";
}

class WindowHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::start_window_test();
    }

    void TearDown() override
    {
        stop_host();
        window_host_act_as_on_wayland(false);
        pc_reset_input();
        test::unset_host_settings();
    }

    void start()
    {
        ASSERT_EQ(start_window_host(), 0);
        pc_set_video_mode(VIDEO_MODE_TEXT);
    }

    void enter_graphics_with_focus()
    {
        push(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
        pc_host->input_tick();
        pc_set_video_mode(VIDEO_MODE_GRAPHICS);
        ASSERT_TRUE(window_host_mouse_captured());
    }

    // A recognisable picture in display memory and a DAC of distinct colours.
    void fill_test_picture()
    {
        for (int i = 0; i < DAC_ENTRIES; i++) {
            pc_port_write(PORT_DAC_WRITE_INDEX, static_cast<uint8_t>(i));
            pc_port_write(PORT_DAC_DATA, static_cast<uint8_t>(i & 0x3F));
            pc_port_write(PORT_DAC_DATA, static_cast<uint8_t>((i * 5) & 0x3F));
            pc_port_write(PORT_DAC_DATA, static_cast<uint8_t>(63 - (i >> 2)));
        }
        static uint8_t frame[PC_DISPLAY_BYTES];
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++)
                frame[y * 320 + x] = static_cast<uint8_t>((x * 7 + y * 13) ^ (x / 3));
        pc_present_frame(frame);
    }
};

TEST_F(WindowHostTest, KeysArriveAsDosCodes)
{
    start();
    struct Case {
        SDL_Event event;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {text_event("?"), {63}},
        {text_event("c1"), {'c', '1'}},
        {text_event("\xC3\xA9"), {0x82}},    // e acute, code page 437
        {text_event("\xE2\x82\xAC"), {0xFE}},  // the euro sign has no code: the stand-in
        {key_event(SDLK_ESCAPE), {27}},
        {key_event(SDLK_RETURN), {13}},
        {key_event(SDLK_KP_ENTER), {13}},
        {key_event(SDLK_BACKSPACE), {8}},
        {key_event(SDLK_TAB), {9}},
        {key_event(SDLK_TAB, KMOD_LSHIFT), {0, 0x0F}},
        {key_event(SDLK_UP), {0, 0x48}},
        {key_event(SDLK_LEFT, KMOD_LCTRL), {0, 0x73}},
        {key_event(SDLK_F1), {0, 0x3B}},
        {key_event(SDLK_F12), {0, 0x86}},
        {key_event(SDLK_DELETE), {0, 0x53}},
        {key_event(SDLK_KP_8), {0, 0x48}},  // Num Lock off: the keypad moves
        {key_event(SDLK_KP_8, KMOD_NUM), {}},  // Num Lock on: the digit comes as text
        {key_event(SDLK_a), {}},               // letters come as text
    };
    for (const Case& c : cases) {
        push(c.event);
        pc_host->input_tick();
        EXPECT_EQ(take_keys(), c.codes) << "event type " << c.event.type << " key " << c.event.key.keysym.sym;
    }
}

TEST_F(WindowHostTest, HostKeysAreNotPassedOn)
{
    TempFolder folder;
    fs::path old = fs::current_path();
    fs::current_path(folder.path);
    start();
    enter_graphics_with_focus();
    SDL_SetWindowSize(window_host_window(), 640, 480);

    push(key_event(SDLK_RETURN, KMOD_LALT));
    pc_host->input_tick();
    EXPECT_TRUE(SDL_GetWindowFlags(window_host_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Fullscreen stays across mode changes.
    pc_set_video_mode(VIDEO_MODE_TEXT);
    pc_set_video_mode(VIDEO_MODE_GRAPHICS);
    EXPECT_TRUE(SDL_GetWindowFlags(window_host_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    push(key_event(SDLK_KP_ENTER, KMOD_RALT));
    pc_host->input_tick();
    EXPECT_FALSE(SDL_GetWindowFlags(window_host_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    int w, h;
    SDL_GetWindowSize(window_host_window(), &w, &h);
    EXPECT_EQ(w, 640);  // back to the size before
    EXPECT_EQ(h, 480);

    push(key_event(SDLK_F5, KMOD_LCTRL));
    push(key_event(SDLK_F10, KMOD_RCTRL));
    pc_host->input_tick();
    EXPECT_TRUE(take_keys().empty());
    EXPECT_FALSE(window_host_mouse_captured());
    EXPECT_TRUE(fs::exists(folder.path / "skyroam-0001.png"));
    fs::current_path(old);
}

TEST_F(WindowHostTest, MotionReachesTheCountersWhileCaptured)
{
    setenv("SKYROAM_MOUSE", "2.5", 1);
    start();
    int16_t h, v;

    // Text mode: the mouse is free and moves nothing.
    push(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
    push(motion_event(40, 40));
    pc_host->input_tick();
    pc_read_mouse(&h, &v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v, 0);

    pc_set_video_mode(VIDEO_MODE_GRAPHICS);
    EXPECT_TRUE(window_host_mouse_captured());
    EXPECT_STREQ(SDL_GetWindowTitle(window_host_window()), "SKYROAM - Ctrl+F10 releases the mouse - turn 0  speed 0  height 0  pitch 0");
    push(motion_event(3, -2));
    push(motion_event(1, -1));  // 7.5 + 2.5 and -5 - 2.5: the halves add up
    pc_host->input_tick();
    pc_read_mouse(&h, &v);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(v, -7);

    // Released by Ctrl+F10, captured again by a click.
    push(key_event(SDLK_F10, KMOD_LCTRL));
    push(motion_event(5, 5));
    pc_host->input_tick();
    pc_read_mouse(&h, &v);
    EXPECT_EQ(h, 0);
    EXPECT_STREQ(SDL_GetWindowTitle(window_host_window()), "SKYROAM - turn +10  speed -7  height 0  pitch 0");
    push(click_event());
    push(motion_event(-2, 2));
    pc_host->input_tick();
    pc_read_mouse(&h, &v);
    EXPECT_EQ(h, -5);
    EXPECT_EQ(v, 5);

    // Losing the focus releases it; text mode releases it.
    push(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    pc_host->input_tick();
    EXPECT_FALSE(window_host_mouse_captured());
    push(click_event());
    pc_host->input_tick();
    EXPECT_TRUE(window_host_mouse_captured());
    pc_set_video_mode(VIDEO_MODE_TEXT);
    EXPECT_FALSE(window_host_mouse_captured());
    push(click_event());
    pc_host->input_tick();
    EXPECT_FALSE(window_host_mouse_captured());
}

// On a Wayland compositor the pointer is locked only once the window is
// clicked: until then it is free, its motion is not counted, and the title
// asks for the click.
TEST_F(WindowHostTest, OnWaylandMotionCountsOnlyOnceAClickLocksThePointer)
{
    build_trig_tables();
    init_camera();
    mouse_turn = mouse_move = 0;
    start();
    window_host_act_as_on_wayland(true);
    enter_graphics_with_focus();
    update_camera();
    auto title = [] { return std::string(SDL_GetWindowTitle(window_host_window())); };
    // The rates in the title follow a few times a second.
    auto slice = [] {
        pc_host->input_tick();
        update_camera();
        SDL_Delay(300);
        pc_host->input_tick();
    };
    EXPECT_EQ(title(), "SKYROAM - click to capture the mouse - turn 0  speed 0  height 0  pitch 0");
    push(motion_event(120, -80));
    push(motion_event(-30, 50));
    slice();
    EXPECT_EQ(mouse_turn, 0);
    EXPECT_EQ(mouse_move, 0);
    EXPECT_EQ(title(), "SKYROAM - click to capture the mouse - turn 0  speed 0  height 0  pitch 0");

    // The click locks it; only the motion after the click counts.
    push(motion_event(9, 9));
    push(click_event());
    push(motion_event(7, -5));
    slice();
    EXPECT_EQ(mouse_turn, 7);
    EXPECT_EQ(mouse_move, -5);
    EXPECT_EQ(title(), "SKYROAM - Ctrl+F10 releases the mouse - turn +7  speed -5  height 0  pitch 0");

    // Released, then captured by a click: that click is the lock's, nothing waits.
    push(key_event(SDLK_F10, KMOD_LCTRL));
    push(click_event());
    push(motion_event(3, 3));
    slice();
    EXPECT_TRUE(window_host_mouse_captured());
    EXPECT_EQ(mouse_turn, 10);
    EXPECT_EQ(mouse_move, -2);

    // Through text mode and back (the help screen) the capture comes without
    // a click, and waits for one again.
    pc_set_video_mode(VIDEO_MODE_TEXT);
    pc_set_video_mode(VIDEO_MODE_GRAPHICS);
    push(motion_event(40, 40));
    slice();
    EXPECT_EQ(mouse_turn, 10);
    EXPECT_EQ(mouse_move, -2);
    EXPECT_EQ(title(), "SKYROAM - click to capture the mouse - turn +10  speed -2  height 0  pitch 0");
    mouse_turn = mouse_move = 0;
}

TEST_F(WindowHostTest, MiddleButtonBrakesAndTheTitleShowsTheRates)
{
    build_trig_tables();
    init_camera();
    mouse_turn = mouse_move = 0;
    start();
    enter_graphics_with_focus();
    update_camera();  // the program reads each slice after the key test
    push(motion_event(100, -70));
    pc_host->input_tick();
    update_camera();
    push(motion_event(20000, 20000));  // more than the counters hold, not read yet
    pc_host->input_tick();
    SDL_Delay(300);  // the title follows the rates a few times a second
    pc_host->input_tick();
    EXPECT_STREQ(SDL_GetWindowTitle(window_host_window()),
                 "SKYROAM - Ctrl+F10 releases the mouse - turn +100  speed -70  height 0  pitch 0");

    // The brake, in the next slice, in place of the slice's own motion.
    push(click_event(SDL_BUTTON_MIDDLE));
    push(motion_event(5, 5));
    pc_host->input_tick();
    update_camera();
    EXPECT_EQ(mouse_turn, 0);
    EXPECT_EQ(mouse_move, 0);
    Camera still = camera;
    update_camera();
    EXPECT_EQ(camera.x, still.x);
    EXPECT_EQ(camera.y, still.y);
    EXPECT_EQ(camera.yaw, still.yaw);

    // Released while moving, it brakes too, and does not capture the mouse.
    push(motion_event(-300, 300));
    pc_host->input_tick();
    update_camera();
    push(key_event(SDLK_F10, KMOD_LCTRL));
    pc_host->input_tick();
    update_camera();
    EXPECT_EQ(mouse_turn, -256);
    push(click_event(SDL_BUTTON_MIDDLE));
    pc_host->input_tick();
    update_camera();
    EXPECT_FALSE(window_host_mouse_captured());
    EXPECT_EQ(mouse_turn, 0);
    EXPECT_EQ(mouse_move, 0);
    SDL_Delay(300);
    pc_host->input_tick();
    EXPECT_STREQ(SDL_GetWindowTitle(window_host_window()), "SKYROAM - turn 0  speed 0  height 0  pitch 0");
    mouse_turn = mouse_move = 0;
}

TEST_F(WindowHostTest, NamesBeyondAsciiAreTypedAndListed)
{
    TempFolder folder;
    struct BackHome {
        fs::path old = fs::current_path();
        ~BackHome() { fs::current_path(old); }
    } back_home;
    fs::current_path(folder.path);
    const std::string cafe = "caf\xc3\xa9.v10", cjk = "\xe6\x97\xa5\xe6\x9c\xac.v10";
    const std::string triangle = test::v10_bytes({{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{{0, 2, 1}, 2}});
    test::write_file(cafe, triangle);
    test::write_file(cjk, triangle);
    test::write_file("esc\x1b[2J.v10", triangle);
    start();
    ASSERT_EQ(pc_run_command("dir *.v10 /w/p"), 0);
    // The code page's characters, a stand-in for the others and the controls.
    EXPECT_NE(screen_text().find("caf\x82.v10"), std::string::npos) << screen_text();
    EXPECT_NE(screen_text().find("\xfe\xfe.v10"), std::string::npos) << screen_text();
    EXPECT_NE(screen_text().find("esc\xfe[2J.v10"), std::string::npos) << screen_text();

    for (const std::string& name : {cafe, cjk}) {
        pc_set_video_mode(VIDEO_MODE_TEXT);
        push(text_event(name.c_str()));
        push(key_event(SDLK_RETURN));
        char line[80];
        ASSERT_EQ(pc_read_line(line, sizeof line), name.size());
        EXPECT_EQ(std::string(line), name);
        char message[V10_MESSAGE_SIZE];
        EXPECT_EQ(v10_load_file(line, message, sizeof message), V10Result::loaded) << name;
    }
    EXPECT_EQ(screen_text().rfind("\xfe\xfe.v10", 0), 0u) << "typed as the screen shows it: " << screen_text();
}

TEST_F(WindowHostTest, AFileDroppedAtThePromptTypesItsPath)
{
    TempFolder folder;
    const std::string path = (folder.path / "caf\xc3\xa9 city.v10").string();
    test::write_file(path, test::v10_bytes({{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{{0, 2, 1}, 2}}));
    start();
    EXPECT_EQ(SDL_EventState(SDL_DROPFILE, SDL_QUERY), SDL_ENABLE) << "the window takes drops";

    // In the flight and at a key wait of text mode (the help screen) a drop types nothing.
    pc_set_video_mode(VIDEO_MODE_GRAPHICS);
    push(drop_event(SDL_DROPFILE, path.c_str()));
    pc_host->input_tick();
    EXPECT_TRUE(take_keys().empty());
    pc_set_video_mode(VIDEO_MODE_TEXT);
    push(drop_event(SDL_DROPFILE, path.c_str()));
    push(text_event("x"));
    pc_host->wait_for_key();
    EXPECT_EQ(take_keys(), std::vector<int>{'x'});

    // At the prompt the path is typed at the cursor, in the code page; of
    // two files dropped at once, the first.
    pc_console_write("Enter filename (filename.V10) : ");
    push(drop_event(SDL_DROPBEGIN));
    push(drop_event(SDL_DROPFILE, path.c_str()));
    push(drop_event(SDL_DROPFILE, "/elsewhere/other.v10"));
    push(drop_event(SDL_DROPCOMPLETE));
    push(key_event(SDLK_RETURN));
    char line[PATH_MAX];
    ASSERT_EQ(pc_read_line(line, sizeof line), path.size());
    EXPECT_EQ(std::string(line), path);
    std::string shown = path;
    shown.replace(shown.find("\xc3\xa9"), 2, "\x82");
    EXPECT_EQ(screen_text().rfind("Enter filename (filename.V10) : " + shown.substr(0, 48), 0), 0u) << screen_text();
    char message[V10_MESSAGE_SIZE];
    EXPECT_EQ(v10_load_file(line, message, sizeof message), V10Result::loaded) << message;

    // A path longer than the keyboard's queue takes is not typed cut short.
    const std::string deep = "/" + std::string(KEY_QUEUE_SIZE, 'd') + ".v10";
    ::testing::internal::CaptureStderr();
    push(drop_event(SDL_DROPFILE, deep.c_str()));
    push(text_event("me"));
    push(key_event(SDLK_RETURN));
    EXPECT_EQ(pc_read_line(line, sizeof line), 2u);
    EXPECT_STREQ(line, "me");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the dropped file's path is not typed"), std::string::npos);
}

TEST_F(WindowHostTest, ANameFromTheCommandLineIsTypedAtThePrompt)
{
    type_at_prompt("boxes.v10");
    start();
    pc_console_write("Enter filename (filename.V10) : ");
    push(text_event("?"));  // typed ahead: it stays for what follows
    pc_host->input_tick();
    char line[80];
    EXPECT_EQ(pc_read_line(line, sizeof line), 9u);
    EXPECT_STREQ(line, "boxes.v10");
    EXPECT_EQ(screen_text().rfind("Enter filename (filename.V10) : boxes.v10\n", 0), 0u) << screen_text();
    EXPECT_EQ(pc_text_screen.cursor_row, 1) << "Enter is pressed";
    EXPECT_EQ(take_keys(), std::vector<int>{'?'});
    // Typed once: the next line input is the user's again.
    push(text_event("me"));
    push(key_event(SDLK_RETURN));
    EXPECT_EQ(pc_read_line(line, sizeof line), 2u);
    EXPECT_STREQ(line, "me");
}

TEST_F(WindowHostTest, ModeChangesKeepTheOneWindow)
{
    start();
    SDL_Window* window = window_host_window();
    Uint32 id = SDL_GetWindowID(window);
    SDL_SetWindowSize(window, 800, 600);
    int x0, y0;
    SDL_GetWindowPosition(window, &x0, &y0);
    for (int mode : {VIDEO_MODE_GRAPHICS, VIDEO_MODE_TEXT, VIDEO_MODE_GRAPHICS}) {
        pc_set_video_mode(mode);
        int x, y, w, h;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(window_host_window(), window);
        EXPECT_EQ(SDL_GetWindowID(window_host_window()), id);
        EXPECT_EQ(x, x0);
        EXPECT_EQ(y, y0);
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 600);
    }
    EXPECT_STREQ(SDL_GetWindowTitle(window), "SKYROAM - turn 0  speed 0  height 0  pitch 0");
    pc_set_video_mode(VIDEO_MODE_TEXT);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "SKYROAM");
}

TEST_F(WindowHostTest, GraphicsFrameAtWholeMultiplesIsDisplayMemoryThroughTheDac)
{
    setenv("SKYROAM_ASPECT", "0", 1);
    start();
    SDL_SetWindowSize(window_host_window(), 960, 600);
    pc_set_video_mode(VIDEO_MODE_GRAPHICS);
    fill_test_picture();
    int w, h;
    std::vector<uint32_t> pixels = window_pixels(w, h);
    ASSERT_EQ(w, 960);
    ASSERT_EQ(h, 600);
    int wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            wrong += pixels[y * w + x] != argb_of(pc_dac[pc_display_ram[(y / 3) * 320 + x / 3]]);
    EXPECT_EQ(wrong, 0);
}

TEST_F(WindowHostTest, GraphicsFrameFillsFourByThreeWithBlackBars)
{
    for (const char* scale : {"sharp", "nearest"}) {
        SCOPED_TRACE(scale);
        setenv("SKYROAM_SCALE", scale, 1);
        start();
        SDL_SetWindowSize(window_host_window(), 1000, 720);  // 960x720 picture, 20 columns of bar each side
        pc_set_video_mode(VIDEO_MODE_GRAPHICS);
        fill_test_picture();
        int w, h;
        std::vector<uint32_t> pixels = window_pixels(w, h);
        ASSERT_EQ(w, 1000);
        int wrong = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                // The middle of each source pixel: 3 columns wide, 3.6 rows tall.
                int wx = 20 + 3 * x + 1, wy = (36 * y + 18) / 10;
                wrong += pixels[wy * w + wx] != argb_of(pc_dac[pc_display_ram[y * 320 + x]]);
            }
        EXPECT_EQ(wrong, 0);
        for (int y = 0; y < h; y += 37)
            for (int x : {0, 19, 980, 999})
                EXPECT_EQ(pixels[y * w + x], 0xFF000000u) << x << "," << y;
        stop_host();
    }
}

TEST_F(WindowHostTest, SharpScalingKeepsEdgesHard)
{
    start();
    SDL_SetWindowSize(window_host_window(), 1000, 720);
    pc_set_video_mode(VIDEO_MODE_GRAPHICS);
    fill_test_picture();
    int w, h;
    std::vector<uint32_t> pixels = window_pixels(w, h);
    // Columns are whole multiples: every window column shows exactly one
    // source column, so no colour between two neighbours appears across a row.
    int y = 98;  // the middle rows of source row 27, away from its blended edges
    for (int x = 0; x < 320; x++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(pixels[y * w + 20 + 3 * x + k], argb_of(pc_dac[pc_display_ram[(y * 200 / 720) * 320 + x]])) << x;
}

TEST_F(WindowHostTest, TextScreenIsDrawnWithTheConsoleFont)
{
    // The glyphs come from the console font: letters have pixels, a blank none.
    int lit_a = 0, lit_space = 0;
    for (int row = 0; row < GLYPH_HEIGHT; row++) {
        lit_a += __builtin_popcount(CONSOLE_FONT['A'][row]);
        lit_space += __builtin_popcount(CONSOLE_FONT[' '][row]);
    }
    EXPECT_GT(lit_a, 10);
    EXPECT_EQ(lit_space, 0);

    TextScreen screen;
    std::memset(screen.cells, ' ', sizeof screen.cells);
    screen.cells[2][3] = 'A';
    screen.cells[2][4] = 0xC4;  // a horizontal line: its ninth column joins the next cell
    screen.cells[2][5] = 'M';   // no ninth column
    screen.cursor_row = 24;
    screen.cursor_column = 79;
    static uint8_t pixels[TEXT_PIXEL_WIDTH * TEXT_PIXEL_HEIGHT];
    for (bool cursor : {false, true}) {
        draw_text_screen(screen, cursor, pixels);
        auto at = [&](int row, int column, int x, int y) {
            return pixels[(row * 16 + y) * TEXT_PIXEL_WIDTH + column * 9 + x];
        };
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 8; x++)
                EXPECT_EQ(at(2, 3, x, y), (CONSOLE_FONT['A'][y] & (0x80 >> x)) ? TEXT_FOREGROUND : TEXT_BACKGROUND);
            EXPECT_EQ(at(2, 4, 8, y), at(2, 4, 7, y));
            EXPECT_EQ(at(2, 5, 8, y), TEXT_BACKGROUND);
            bool underline = cursor && (y == 13 || y == 14);
            EXPECT_EQ(at(24, 79, 0, y), underline ? TEXT_FOREGROUND : TEXT_BACKGROUND);
        }
    }
    // About four blinks a second, half of each lit.
    EXPECT_NEAR(1 / CURSOR_BLINK_SECONDS, 4.4, 0.1);
    EXPECT_TRUE(cursor_lit(0.01));
    EXPECT_FALSE(cursor_lit(CURSOR_BLINK_SECONDS * 0.75));
    EXPECT_NEAR(seconds_to_cursor_change(0.01), CURSOR_BLINK_SECONDS / 2 - 0.01, 1e-9);
}

TEST_F(WindowHostTest, TextModeIsPresentedGreyOnBlack)
{
    setenv("SKYROAM_ASPECT", "0", 1);
    start();
    SDL_SetWindowSize(window_host_window(), 720, 400);
    pc_console_write("Hello\n");
    push(text_event("x"));
    pc_host->wait_for_key();  // presents while waiting
    int w, h;
    std::vector<uint32_t> pixels = window_pixels(w, h);
    ASSERT_EQ(w, 720);
    static uint8_t expected[TEXT_PIXEL_WIDTH * TEXT_PIXEL_HEIGHT];
    draw_text_screen(pc_text_screen, false, expected);
    int wrong = 0;
    for (int y = 0; y < 16; y++)  // the first row of text
        for (int x = 0; x < 720; x++)
            wrong += pixels[y * w + x] != argb_of(TEXT_PALETTE[expected[y * 720 + x]]);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(argb_of(TEXT_PALETTE[TEXT_FOREGROUND]), 0xFFAAAAAAu);
}

TEST_F(WindowHostTest, ScreenshotsAreIndexedPngsWithTheNextFreeNumber)
{
    TempFolder folder;
    fs::path old = fs::current_path();
    fs::current_path(folder.path);
    test::write_file((folder.path / "skyroam-0002.png").string(), "taken");
    start();
    pc_console_write("TEXT");
    push(key_event(SDLK_F5, KMOD_LCTRL));
    pc_host->input_tick();
    enter_graphics_with_focus();
    fill_test_picture();
    push(key_event(SDLK_F5, KMOD_RCTRL));
    pc_host->input_tick();
    fs::current_path(old);

    std::string pixels, error;
    int w, h;
    uint8_t palette[256][3];
    ASSERT_TRUE(read_indexed_png((folder.path / "skyroam-0001.png").string(), pixels, w, h, palette, error)) << error;
    EXPECT_EQ(w, TEXT_PIXEL_WIDTH);
    EXPECT_EQ(h, TEXT_PIXEL_HEIGHT);
    EXPECT_EQ(read_file(folder.path / "skyroam-0002.png"), "taken");
    ASSERT_TRUE(read_indexed_png((folder.path / "skyroam-0003.png").string(), pixels, w, h, palette, error)) << error;
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 200);
    EXPECT_EQ(std::memcmp(pixels.data(), pc_display_ram, PC_DISPLAY_BYTES), 0);
    EXPECT_EQ(palette[9][0], widen_dac_component(pc_dac[9][0]));
    EXPECT_EQ(palette[200][2], widen_dac_component(pc_dac[200][2]));
}

TEST_F(WindowHostTest, RecordHoldsEachDeliveredSliceButNotTheTypedLine)
{
    TempFolder folder;
    fs::path record = folder.path / "record.txt";
    setenv("SKYROAM_RECORD", record.c_str(), 1);
    start();

    // Line input: the editor takes "hi" and Enter; "?" typed ahead stays.
    push(text_event("hi"));
    push(key_event(SDLK_RETURN));
    push(text_event("?"));
    char line[80];
    EXPECT_EQ(pc_read_line(line, sizeof line), 2u);
    EXPECT_STREQ(line, "hi");
    EXPECT_EQ(pc_read_key(), '?');

    pc_host->input_tick();  // nothing happened
    enter_graphics_with_focus();  // one more slice, with the focus
    push(motion_event(3, -2));
    push(text_event("x"));
    pc_host->input_tick();
    EXPECT_EQ(pc_read_key(), 'x');
    push(key_event(SDLK_UP));
    pc_host->input_tick();
    EXPECT_EQ(pc_read_key(), 0);
    pc_host->input_tick();
    EXPECT_EQ(pc_read_key(), 0x48);
    push(text_event("ab"));
    pc_host->wait_for_key();
    take_keys();
    stop_host();

    std::string text = read_file(record);
    EXPECT_NE(text.find("# typed at the prompt: hi\n"), std::string::npos) << text;
    std::vector<ReplaySlice> slices;
    std::string error;
    ASSERT_TRUE(parse_replay(text, slices, error)) << error;
    std::vector<std::string> lines;
    for (const ReplaySlice& s : slices)
        lines.push_back(format_replay_slice(s));
    const std::vector<std::string> expected = {"63 0 0", "- 0 0", "- 0 0", "120 3 -2", "0,72 0 0", "- 0 0", "97,98 0 0"};
    EXPECT_EQ(lines, expected) << text;
}

// A flight flown in the window: the events each hook call delivers.
struct ScriptStep {
    std::vector<SDL_Event> events;
};
// The script of the flight in the child process and the window's own hooks.
std::deque<ScriptStep> flight_script;
Host scripted_host;
const Host* window_hooks;

void play_script_step()
{
    if (flight_script.empty()) {
        push(key_event(SDLK_ESCAPE));
        return;
    }
    for (const SDL_Event& e : flight_script.front().events)
        push(e);
    flight_script.pop_front();
}

void scripted_input_tick()
{
    play_script_step();
    window_hooks->input_tick();
}

// The text screen at each key wait of the run, one after another.
std::string screens_at_waits;

void scripted_wait_for_key()
{
    if (pc_video_mode == VIDEO_MODE_TEXT)
        screens_at_waits += screen_text() + "\f";
    play_script_step();
    window_hooks->wait_for_key();
}

// Runs the program in the window host on flight_script, writes the screens
// at its key waits to waits.txt and exits with the status of the run.
// The status of a scripted run whose window did not start: none of the program's own.
constexpr int EXIT_WINDOW_DID_NOT_START = 125;

[[noreturn]] void run_script_in_window()
{
    if (start_window_host() != 0)
        std::exit(EXIT_WINDOW_DID_NOT_START);
    window_hooks = pc_host;
    scripted_host = *pc_host;
    scripted_host.input_tick = scripted_input_tick;
    scripted_host.wait_for_key = scripted_wait_for_key;
    pc_host = &scripted_host;
    int status = skyroam_main();
    stop_host();
    test::write_file("waits.txt", screens_at_waits);
    std::exit(status);
}

// Flies the box scene through the window host; SKYROAM_RECORD and
// SKYROAM_FRAMES are set by the caller.
[[noreturn]] void fly_in_window(const fs::path& folder)
{
    fs::current_path(folder);
    // At the prompt: a typo mended with Backspace, Enter, and "?" typed
    // ahead, which dismisses the help screen.
    flight_script.push_back({{window_event(SDL_WINDOWEVENT_FOCUS_GAINED), text_event("boxez"),
                              key_event(SDLK_BACKSPACE), text_event("s.v10"), key_event(SDLK_RETURN), text_event("?")}});
    for (int i = 0; i < 6; i++)
        flight_script.push_back({{motion_event(9, -20)}});
    flight_script.push_back({{click_event(SDL_BUTTON_MIDDLE), motion_event(3, 3)}});  // the brake: 54, -120 back
    flight_script.push_back({{motion_event(30, -40)}});
    flight_script.push_back({{text_event("x"), motion_event(-4, 0)}});
    flight_script.push_back({{key_event(SDLK_RIGHT)}});
    flight_script.push_back({});
    flight_script.push_back({{text_event("?"), motion_event(20, 0)}});
    flight_script.push_back({{motion_event(50, 50), text_event("k")}});  // at the help screen
    for (int i = 0; i < 5; i++) {
        flight_script.push_back({{motion_event(-3, 7)}});
        flight_script.push_back({});
    }
    flight_script.push_back({{click_event(), motion_event(1, 1)}});
    flight_script.push_back({{key_event(SDLK_F10, KMOD_LCTRL)}});
    flight_script.push_back({{click_event(SDL_BUTTON_MIDDLE)}});  // released: brakes all the same
    flight_script.push_back({});
    run_script_in_window();
}

TEST_F(WindowHostTest, RecordedFlightReplaysHeadlessIntoTheSameFrames)
{
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares the test's folder
    TempFolder folder;
    test::write_file((folder.path / "boxes.v10").string(), box_scene());
    fs::create_directory(folder.path / "window");
    fs::create_directory(folder.path / "headless");
    setenv("SKYROAM_RECORD", (folder.path / "record.txt").c_str(), 1);
    setenv("SKYROAM_FRAMES", (folder.path / "window").c_str(), 1);
    EXPECT_EXIT(fly_in_window(folder.path), ::testing::ExitedWithCode(0), "");
    unsetenv("SKYROAM_RECORD");
    unsetenv("SKYROAM_FRAMES");

    std::string record = read_file(folder.path / "record.txt");
    EXPECT_NE(record.find("# typed at the prompt: boxes.v10\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\n- -54 120\n"), std::string::npos) << "the brake as the motion it delivered: " << record;
    test::RunResult headless = test::run(
        {SKYROAM_BINARY}, folder.path.string(),
        {"SKYROAM_HOST=headless", "SKYROAM_REPLAY=record.txt", "SKYROAM_FRAMES=headless"}, "boxes.v10\n");
    EXPECT_EQ(headless.status, 0) << headless.err;

    std::vector<std::string> window_frames = test::read_frames((folder.path / "window").string());
    std::vector<std::string> headless_frames = test::read_frames((folder.path / "headless").string());
    ASSERT_GT(window_frames.size(), 15u);
    ASSERT_EQ(headless_frames.size(), window_frames.size()) << record;
    for (size_t i = 0; i < window_frames.size(); i++)
        EXPECT_EQ(window_frames[i], headless_frames[i]) << "frame " << i;
    // The flight moved: the second and the last frame differ.
    EXPECT_NE(window_frames[1], window_frames.back());
}

// A name that does not load: the failure line on the screen and on standard
// error, and a key wait before the help screen clears it.
[[noreturn]] void fail_to_load_in_window(const fs::path& folder, const std::string& name)
{
    fs::current_path(folder);
    flight_script.push_back({{window_event(SDL_WINDOWEVENT_FOCUS_GAINED), text_event(name.c_str()),
                              key_event(SDLK_RETURN)}});
    flight_script.push_back({{text_event("a")}});  // the pause
    flight_script.push_back({{text_event("b")}});  // the help screen
    run_script_in_window();
}

TEST_F(WindowHostTest, AFailureLineWaitsForAKeyAndGoesToStandardError)
{
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares the test's folder
    TempFolder folder;
    test::write_file((folder.path / "short.v10").string(), box_scene().substr(0, 100));
    ASSERT_EQ(mkfifo((folder.path / "pipe.v10").c_str(), 0600), 0);
    struct Case {
        const char* typed;
        const char* line;   // on the screen
        const char* error;  // on standard error, a regular expression
    };
    const Case cases[] = {
        {"cty.v10", "Cannot open input file.\ncty.v10: No such file or directory",
         "^skyroam: Cannot open input file\\. cty\\.v10: No such file or directory\n$"},
        {"short.v10", "Bad V10 file: it ends inside vertex 16 (byte 98), but it announces 32 vertices.",
         "^skyroam: Bad V10 file: it ends inside vertex 16 \\(byte 98\\), but it announces 32 vertices\\.\n$"},
        {"pipe.v10", "pipe.v10: Not a regular file: it is a FIFO.",
         "^skyroam: Cannot open input file\\. pipe\\.v10: Not a regular file: it is a FIFO\\.\n$"},
    };
    for (const Case& c : cases) {
        fs::remove(folder.path / "waits.txt");
        // Nothing was loaded: the run says so in its status.
        EXPECT_EXIT(fail_to_load_in_window(folder.path, c.typed), ::testing::ExitedWithCode(EXIT_NOT_LOADED), c.error)
            << c.typed;
        std::string waits = read_file(folder.path / "waits.txt");
        std::string pause = std::string(c.line) + "\nPress any key to continue . . .\n\f";
        EXPECT_NE(waits.find(pause), std::string::npos) << c.typed << ": " << waits;
        EXPECT_NE(waits.find(pause + "HELP SCREEN"), std::string::npos) << "then the help screen: " << waits;
    }
    // The help screen's own lines, then the window's keys before its last line.
    std::string waits = read_file(folder.path / "waits.txt");
    std::string help = "HELP SCREEN\n===========\n\nMouse left/right rotates camera on y axis\n"
                       "Mouse forward/backward moves camera forward/backward\n? = this help screen\nESC = quit\n\n"
                       "Middle mouse button = brake: the camera stops at once\n";
    EXPECT_NE(waits.find(help), std::string::npos) << waits;
    for (const char* key : {"Ctrl+F10 = release the mouse", "Ctrl+F5 = screenshot\n", "Ctrl+Shift+F5",
                            "Alt+Enter = fullscreen", "on and off\n\nPress any key to continue.\n"})
        EXPECT_NE(waits.find(key), std::string::npos) << key << ": " << waits;
}

// A frame that cannot be written is said once; the flight goes on, and the
// run ends with the failure's status rather than 0.
TEST_F(WindowHostTest, AFrameThatCannotBeWrittenFailsTheRun)
{
    TempFolder folder;
    fs::create_directory(folder.path / "frames");
    setenv("SKYROAM_FRAMES", (folder.path / "frames").c_str(), 1);
    start();
    unsetenv("SKYROAM_FRAMES");
    fs::remove_all(folder.path / "frames");
    pc_set_video_mode(VIDEO_MODE_GRAPHICS);
    std::string frame(PC_DISPLAY_BYTES, '\x07');
    testing::internal::CaptureStderr();
    pc_present_frame(reinterpret_cast<const uint8_t*>(frame.data()));
    pc_present_frame(reinterpret_cast<const uint8_t*>(frame.data()));
    std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "skyroam: no more frames written: ";
    size_t said = err.find(line);
    ASSERT_NE(said, std::string::npos) << err;
    EXPECT_EQ(err.find(line, said + line.size()), std::string::npos) << "said once: " << err;
    EXPECT_EQ(stop_host(), EXIT_FRAMES_FAILED);
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheProgramWithStatusZero)
{
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares the test's folder
    EXPECT_EXIT(
        {
            start();
            push(window_event(SDL_WINDOWEVENT_CLOSE));
            pc_host->input_tick();
            std::exit(5);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            start();
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            push(quit);
            pc_host->wait_for_key();
            std::exit(5);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
