/*
 * Builds V10 bytes for tests, runs programs in child processes and reads back what they leave
 * behind. run_headless wraps run, which feeds standard input from a file and collects the output
 * through files too; read_frames then decodes the pictures such a run wrote, and frame_difference
 * compares two of them. make_temp_dir records its folders in one process-wide list, whose
 * destructor deletes them at exit. A setup step that fails, such as mkdtemp, mkdir or a write,
 * throws, so a test stops before it judges a half-made folder.
 */
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "media/png.h"
#include "platform/pc.h"

namespace test {

std::string words(const std::vector<int>& values)
{
    std::string bytes;
    for (int v : values) {
        // Just the low 16 bits of a value are kept: -2 becomes FE FF, and 65537 becomes 01 00.
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>((v >> 8) & 0xFF);
    }
    return bytes;
}

std::string v10_bytes(const std::vector<V10Vertex>& vertices, const std::vector<V10Polygon>& polygons)
{
    // One triangle over three vertices takes 1 + 9 + 1 + 1 + 3 + 1 = 16 words, that is 32 bytes.
    std::vector<int> w{static_cast<int>(vertices.size())};
    for (const V10Vertex& v : vertices)
        w.insert(w.end(), {v.x, v.y, v.z});
    w.push_back(static_cast<int>(polygons.size()));
    for (const V10Polygon& p : polygons) {
        w.push_back(static_cast<int>(p.index.size()));
        w.insert(w.end(), p.index.begin(), p.index.end());
        // Colour 8 with high_byte 1 gives 0x0108, stored as 08 01.
        w.push_back(p.color | (p.high_byte << 8));
    }
    return words(w);
}

void unset_host_settings()
{
    for (const char* name : {"SKYROAM_HZ", "SKYROAM_SCALE", "SKYROAM_ASPECT", "SKYROAM_MOUSE", "SKYROAM_RECORD",
                             "SKYROAM_FRAMES", "SKYROAM_REPLAY", "SKYROAM_HOST"})
        unsetenv(name);
}

void use_offscreen_window()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
}

namespace {

// Folders made by make_temp_dir, removed when the test program ends (not
// when a forked child of it exits).
struct TempFolders {
    std::vector<std::string> paths;
    pid_t owner = getpid();
    ~TempFolders()
    {
        if (getpid() != owner)
            return;
        for (const std::string& p : paths) {
            // The error_code overload keeps a failed removal from throwing out of a destructor,
            // which would end the program.
            std::error_code ignored;
            std::filesystem::remove_all(p, ignored);
        }
    }
} temp_folders;

}  // namespace

std::string make_temp_dir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/skyroam-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
    // closing zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    temp_folders.paths.push_back(buffer.data());
    return buffer.data();
}

RunFolder make_run_folder(const std::string& model_name, const std::string& model_bytes)
{
    RunFolder folder{make_temp_dir(), ""};
    folder.frames = folder.dir + "/frames";
    if (mkdir(folder.frames.c_str(), 0700) != 0)
        throw std::runtime_error("cannot make " + folder.frames);
    write_file(folder.dir + "/" + model_name, model_bytes);
    return folder;
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as "", without an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

RunResult run(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env,
              const std::string& input)
{
    // Files instead of pipes: a child with much output cannot block on a full pipe while the
    // parent sits in waitpid.
    std::string dir = make_temp_dir();
    std::string in_path = dir + "/stdin", out_path = dir + "/stdout", err_path = dir + "/stderr";
    write_file(in_path, input);
    pid_t pid = fork();
    if (pid == 0) {
        // Opened before the chdir, so that a relative TMPDIR still leads to the same files.
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // putenv keeps the pointer itself; the strings in env live until execv replaces the
        // process.
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // There is no PATH search, and a relative program path counts from cwd because the chdir
        // came first. If execv returns, the child reports 127.
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    for (const std::string& p : {in_path, out_path, err_path})
        std::remove(p.c_str());
    rmdir(dir.c_str());
    return result;
}

RunResult run_headless(const std::string& cwd, const std::string& typed, const std::string& replay,
                       const std::string& frames_dir)
{
    // The child uses this path after its chdir, so cwd has to be absolute: with "a", the child
    // would look for a/a/.replay.
    std::string replay_path = cwd + "/.replay";
    write_file(replay_path, replay);
    std::vector<std::string> env{"SKYROAM_HOST=headless", "SKYROAM_REPLAY=" + replay_path};
    if (!frames_dir.empty())
        env.push_back("SKYROAM_FRAMES=" + frames_dir);
    RunResult r = run({SKYROAM_BINARY}, cwd, env, typed + "\n");
    std::remove(replay_path.c_str());
    return r;
}

std::vector<std::string> read_frames(const std::string& frames_dir)
{
    std::vector<std::string> frames;
    for (int n = 0;; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", n);
        std::string pixels, error;
        int w = 0, h = 0;
        uint8_t palette[256][3];
        struct stat info;
        // The first gap ends the list: frames 0, 1 and 3 give two. A frame that exists but cannot
        // be decoded throws instead.
        if (stat((frames_dir + name).c_str(), &info) != 0)
            break;
        if (!read_indexed_png(frames_dir + name, pixels, w, h, palette, error))
            throw std::runtime_error(error);
        frames.push_back(pixels);
    }
    return frames;
}

size_t lit_pixels(const std::string& frame)
{
    size_t n = 0;
    for (char c : frame)
        n += c != 0;
    return n;
}

std::string frame_difference(const std::string& actual, const std::string& expected)
{
    if (actual.size() != expected.size())
        return std::to_string(actual.size()) + " bytes instead of " + std::to_string(expected.size());
    size_t differing = 0, first = 0;
    // The counter moves only on a mismatch, so its old value is 0 just once, at the first one.
    for (size_t i = 0; i < actual.size(); i++)
        if (actual[i] != expected[i] && differing++ == 0)
            first = i;
    if (differing == 0)
        return "";
    std::ostringstream text;
    // At a width of 320, byte 650 is pixel (10, 2). The unary plus prints the index as a number,
    // not as a character.
    text << differing << " pixels differ; the first, (" << first % GRAPHICS_WIDTH << ", " << first / GRAPHICS_WIDTH
         << "), is " << +static_cast<uint8_t>(actual[first]) << " instead of "
         << +static_cast<uint8_t>(expected[first]);
    return text.str();
}

}  // namespace test
