// Frame files: every presented frame as an indexed PNG, numbered in order.
#include "media/frame_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "media/png.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

// Where presented frames go ("" for nowhere) and how many were written;
// set by start_frame_files, counted by write_frame_file.
std::string frames_folder;
unsigned frames_written;

}  // namespace

bool start_frame_files(const std::string& folder, std::string& error)
{
    frames_folder.clear();
    frames_written = 0;
    if (folder.empty())
        return true;
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write frames into " + folder + ": " +
                (stat(folder.c_str(), &info) != 0 ? std::strerror(errno) : "not a writable folder");
        return false;
    }
    frames_folder = folder;
    return true;
}

bool write_whole_frame(const std::string& path, const uint8_t* pixels, int width, int height, std::string& error)
{
    std::string partial = path + ".part";
    if (!write_indexed_png(partial, pixels, width, height, pc_dac, error)) {
        std::remove(partial.c_str());  // a cut frame is no use to anyone
        return false;
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

bool write_frame_file(std::string& error)
{
    if (frames_folder.empty())
        return true;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06u.png", frames_written++);
    return write_whole_frame(frames_folder + name, pc_display_ram, GRAPHICS_WIDTH, GRAPHICS_HEIGHT, error);
}
