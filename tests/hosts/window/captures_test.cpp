// Where the window's screenshots go when the folder it was started in
// cannot be written (a desktop menu starts it in /usr/share/skyroam), and
// the title that says so.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "hosts/common/host_exit.h"
#include "hosts/window/host.h"
#include "platform/pc.h"
#include "platform/pc_host.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The user a root test run drops to, so that a read-only folder is one.
constexpr uid_t NOBODY = 65534;

void press_ctrl_f5()
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(window_host_window());
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_F5;
    e.key.keysym.scancode = SDL_SCANCODE_F5;
    e.key.keysym.mod = KMOD_LCTRL;
    e.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
    pc_host->input_tick();
}

struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> environment;  // "" unsets
    std::string title;  // what the title starts with
    std::string file;   // the screenshot written, or "" for none
};

// In a child: started in a folder it cannot write, the window takes each
// case's screenshot; says what went wrong on standard error and exits 1,
// or exits 0.
[[noreturn]] void screenshots_from_read_only_folder(const std::string& read_only, const std::vector<Case>& cases)
{
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) {
        std::fputs("cannot drop to an ordinary user\n", stderr);
        std::exit(1);
    }
    if (chdir(read_only.c_str()) != 0 || access(".", W_OK) == 0) {
        std::fputs("the folder is writable\n", stderr);
        std::exit(1);
    }
    if (start_window_host() != 0)
        std::exit(1);
    pc_set_video_mode(VIDEO_MODE_GRAPHICS);
    bool failed = false;
    for (const Case& c : cases) {
        for (const auto& [name, value] : c.environment)
            value.empty() ? unsetenv(name) : setenv(name, value.c_str(), 1);
        press_ctrl_f5();
        std::string title = SDL_GetWindowTitle(window_host_window());
        if (title.rfind(c.title, 0) != 0) {
            std::fprintf(stderr, "%s: the title is '%s', not '%s...'\n", c.what, title.c_str(), c.title.c_str());
            failed = true;
        }
        if (!c.file.empty() && !fs::is_regular_file(c.file)) {
            std::fprintf(stderr, "%s: %s was not written\n", c.what, c.file.c_str());
            failed = true;
        }
    }
    if (!fs::is_empty(read_only)) {
        std::fputs("something was written into the read-only folder\n", stderr);
        failed = true;
    }
    stop_host();
    std::exit(failed ? 1 : 0);
}

TEST(WindowCaptures, GoToThePicturesFolderWhenTheCurrentOneCannotBeWritten)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::unset_host_settings();
    test::use_offscreen_window();
    setenv("SKYROAM_HZ", "0", 1);
    const std::string root = test::make_temp_dir();
    const std::string read_only = root + "/share", home = root + "/home";
    mkdir(read_only.c_str(), 0555);
    mkdir(home.c_str(), 0777);
    chmod(root.c_str(), 0755);
    chmod(read_only.c_str(), 0555);
    chmod(home.c_str(), 0777);  // for the ordinary user the child becomes
    const std::string saved = "SKYROAM - screenshot saved as ";
    const std::vector<Case> cases = {
        {"HOME alone",
         {{"HOME", home}, {"XDG_PICTURES_DIR", ""}, {"SKYROAM_CAPTURE_DIR", ""}},
         saved + home + "/Pictures/SKYROAM/skyroam-0001.png",
         home + "/Pictures/SKYROAM/skyroam-0001.png"},
        {"XDG_PICTURES_DIR", {{"XDG_PICTURES_DIR", home + "/Bilder"}},
         saved + home + "/Bilder/SKYROAM/skyroam-0002.png", home + "/Bilder/SKYROAM/skyroam-0002.png"},
        {"SKYROAM_CAPTURE_DIR", {{"SKYROAM_CAPTURE_DIR", home + "/shots/today"}},
         saved + home + "/shots/today/skyroam-0003.png", home + "/shots/today/skyroam-0003.png"},
        {"nowhere to write",
         {{"SKYROAM_CAPTURE_DIR", ""}, {"XDG_PICTURES_DIR", ""}, {"HOME", ""}},
         "SKYROAM - no screenshot saved: the current folder is not writable, and neither XDG_PICTURES_DIR nor "
         "HOME is set",
         ""},
    };
    EXPECT_EXIT(screenshots_from_read_only_folder(read_only, cases), ::testing::ExitedWithCode(0),
                "skyroam: screenshot saved as .*/home/Pictures/SKYROAM/skyroam-0001\\.png\n");
    unsetenv("SKYROAM_HZ");
    test::unset_host_settings();
    fs::remove_all(root);
}

}  // namespace
