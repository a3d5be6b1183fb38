// The capture folder, its file names and the notice of the last capture.
#include "hosts/common/captures.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "hosts/common/console_text.h"
#include "platform/pc_host.h"

namespace {

// Finds a folder for captures, reserves a numbered file in it and keeps one short-lived message
// about the outcome. claim_capture_file calls capture_folder on every claim, then hands back the
// path of an empty file that it has already closed, so the caller opens it again to write.
// Failures return false with the reason in error; nothing here reports them through capture_notice
// by itself. The notice functions are independent of the claiming and share only the text and its
// time, under one lock.
constexpr const char* CAPTURE_SUBFOLDER = "SKYROAM";
constexpr const char* PICTURES_UNDER_HOME = "Pictures";
constexpr int MAX_CAPTURE_NUMBER = 9999;
constexpr mode_t FOLDER_MODE = 0755;
constexpr mode_t FILE_MODE = 0644;

// The last notice and when it was given; written by capture_notice from the
// frame loop or a recording's encoder, read by the host.
std::mutex notice_lock;
std::string notice_text;
std::chrono::steady_clock::time_point notice_time;

// A variable set to an empty string counts as unset, so the caller falls through to its next
// choice.
const char* environment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Makes the folder and those above it that are missing.
bool make_folders(const std::string& folder, std::string& error)
{
    // Each prefix that ends before a slash is made in turn, then the whole path: "/a/b" gives
    // "/a", then "/a/b". Starting at 1 keeps a leading slash from yielding an empty prefix.
    for (size_t at = 1; at <= folder.size(); at++) {
        if (at < folder.size() && folder[at] != '/')
            continue;
        std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), FOLDER_MODE) != 0 && errno != EEXIST) {
            error = "cannot make the folder " + shown_path(part) + ": " + std::strerror(errno);
            return false;
        }
    }
    // mkdir also reports EEXIST for a plain file, so only this check proves that the path is a
    // folder.
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = shown_path(folder) + " is not a folder";
        return false;
    }
    return true;
}

std::string current_folder()
{
    std::string folder(4096, '\0');
    if (!getcwd(folder.data(), folder.size()))
        return ".";
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

}  // namespace

bool capture_folder(std::string& folder, std::string& error)
{
    if (const char* named = environment("SKYROAM_CAPTURE_DIR")) {
        folder = named;
        return make_folders(folder, error);
    }
    // Creating a file in a folder takes both write and search permission.
    if (access(".", W_OK | X_OK) == 0) {
        folder = current_folder();
        return true;
    }
    if (const char* pictures = environment("XDG_PICTURES_DIR")) {
        folder = std::string(pictures) + "/" + CAPTURE_SUBFOLDER;
    } else if (const char* home = environment("HOME")) {
        folder = std::string(home) + "/" + PICTURES_UNDER_HOME + "/" + CAPTURE_SUBFOLDER;
    } else {
        error = "the current folder is not writable, and neither XDG_PICTURES_DIR nor HOME is set";
        return false;
    }
    return make_folders(folder, error);
}

bool claim_capture_file(const char* prefix, const char* extension, int& number, std::string& path,
                        std::string& error)
{
    std::string folder;
    if (!capture_folder(folder, error))
        return false;
    // The caller's number moves past names already taken: from 3, with 0003 and 0004 present, it
    // creates 0005 and leaves 6.
    for (; number <= MAX_CAPTURE_NUMBER; number++) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%04d.%s", prefix, number, extension);
        path = folder + "/" + name;
        // O_EXCL makes the test and the creation one step, so two programs cannot claim the same
        // name.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FILE_MODE);
        if (fd >= 0) {
            close(fd);
            number++;
            return true;
        }
        if (errno != EEXIST) {
            error = "cannot create " + shown_path(path) + ": " + std::strerror(errno);
            return false;
        }
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s-0001.%s to %s-%04d.%s all exist in ", prefix, extension, prefix,
                  MAX_CAPTURE_NUMBER, extension);
    error = text + shown_path(folder);
    return false;
}

void capture_notice(const std::string& text)
{
    if (pc_error_output)  // the terminal keeps it until the screen is given back
        pc_error_output(text.c_str());
    else
        std::fprintf(stderr, "skyroam: %s\n", text.c_str());
    // Taken only after the output call, so the lock is not held while the host writes.
    std::lock_guard<std::mutex> hold(notice_lock);
    notice_text = text;
    notice_time = std::chrono::steady_clock::now();
}

std::string shown_capture_notice()
{
    std::lock_guard<std::mutex> hold(notice_lock);
    if (notice_text.empty())
        return "";
    // Expiry happens on reading: a call 4.5 seconds after the notice clears the text and returns
    // it empty.
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - notice_time).count() >
        CAPTURE_NOTICE_SECONDS)
        notice_text.clear();
    return notice_text;
}

void clear_capture_notice()
{
    std::lock_guard<std::mutex> hold(notice_lock);
    notice_text.clear();
}
