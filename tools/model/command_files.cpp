// Inputs opened without waiting and noted; outputs written to standard
// output, through devices and FIFOs, past symbolic links, or by replacing
// a regular file whole.
#include "tools/model/command_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/regular_file.h"
#include "platform/shown_path.h"
#include "tools/model/safe_reads.h"

namespace {

constexpr const char* STANDARD_OUTPUT = "-";
constexpr mode_t ORDINARY_FILE_MODE = 0666;  // less the umask, as fopen would make it
// As many links as the system itself follows in one path.
constexpr int MAX_LINK_HOPS = 40;

struct InputFile {
    dev_t device;
    ino_t inode;
    std::string path;
};
// The files the command has opened to read; appended by note_input_file.
std::vector<InputFile> input_files;

mode_t current_umask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The noted input that is the same file as info, or null.
const InputFile* input_matching(const struct stat& info)
{
    for (const InputFile& f : input_files)
        if (f.device == info.st_dev && f.inode == info.st_ino)
            return &f;
    return nullptr;
}

// Writes all of bytes to fd, waiting when it is not ready; false with errno set.
bool write_all(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, -1);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0)
                errno = EIO;
            return false;
        }
    }
    return true;
}

// Writes bytes to a temporary file beside target, then renames it over target.
bool replace_file(const std::string& target, const std::string& bytes, int& saved)
{
    std::string temp = target + ".partial-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        saved = errno;
        return false;
    }
    // mkstemp makes the file private; a model is an ordinary file.
    bool ok = write_all(fd, bytes) && fchmod(fd, ORDINARY_FILE_MODE & ~current_umask()) == 0;
    saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(name.data(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok)
        unlink(name.data());
    return ok;
}

// Writes through an existing device or FIFO, as a shell's ">" would.
bool write_through(const std::string& target, const std::string& bytes, int& saved)
{
    int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        saved = errno;
        return false;
    }
    bool ok = write_all(fd, bytes);
    saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    return ok;
}

bool write_standard_output(const std::string& bytes, int& saved)
{
    bool ok = std::fflush(stdout) == 0 && write_all(STDOUT_FILENO, bytes);
    saved = errno;
    return ok;
}

}  // namespace

bool follow_links(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops < MAX_LINK_HOPS; hops++) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        ssize_t n = readlink(target.c_str(), link.data(), link.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) >= link.size()) {  // it grew meanwhile: look again
            hops--;
            continue;
        }
        std::string next(link.data(), static_cast<size_t>(n));
        target = next[0] == '/' ? next : folder_of(target) + next;
    }
    errno = ELOOP;
    return false;
}

void note_input_file(int fd, const std::string& path)
{
    struct stat info;
    if (fstat(fd, &info) == 0 && !input_matching(info))
        input_files.push_back({info.st_dev, info.st_ino, path});
}

int open_input_file(const std::string& path, std::string& error)
{
    RegularFile file = open_regular_file(path.c_str());
    if (file.fd < 0) {
        error = file.error ? std::strerror(file.error)
                           : std::string("it is ") + file_kind(file.info.st_mode) + ", and only a regular file is read";
        return -1;
    }
    note_input_file(file.fd, path);
    return file.fd;
}

std::string output_name(const std::string& path)
{
    return path == STANDARD_OUTPUT ? "standard output" : shown_path(path);
}

OutputResult check_output(const std::string& path, std::string& error)
{
    struct stat info;
    bool exists = path == STANDARD_OUTPUT ? fstat(STDOUT_FILENO, &info) == 0 : stat(path.c_str(), &info) == 0;
    if (exists)
        if (const InputFile* input = input_matching(info)) {
            error = output_name(path) + " is the same file as the input " + input->path + "; nothing written";
            return OutputResult::is_an_input;
        }
    return OutputResult::written;
}

OutputResult write_output(const std::string& path, const std::string& bytes, std::string& error)
{
    if (OutputResult checked = check_output(path, error); checked != OutputResult::written)
        return checked;
    int saved = 0;
    bool ok;
    if (path == STANDARD_OUTPUT) {
        ok = write_standard_output(bytes, saved);
    } else {
        // The system follows the links to see what is there (also the
        // links of /dev/stdout and /proc that name no path).
        struct stat info;
        bool exists = stat(path.c_str(), &info) == 0;
        std::string target;
        if (exists && S_ISDIR(info.st_mode)) {
            error = "cannot write " + path + ": it is a folder";
            return OutputResult::failed;
        } else if (exists && !S_ISREG(info.st_mode)) {
            ok = write_through(path, bytes, saved);
        } else if (!follow_links(path, target)) {
            saved = errno;
            ok = false;
        } else {
            ok = replace_file(target, bytes, saved);
        }
    }
    if (!ok) {
        error = "cannot write " + output_name(path) + ": " + std::strerror(saved);
        return OutputResult::failed;
    }
    return OutputResult::written;
}
