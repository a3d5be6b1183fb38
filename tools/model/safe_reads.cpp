// Safe reads of model files and of the files they name.
#include "tools/model/safe_reads.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "platform/regular_file.h"
#include "tools/model/command_files.h"

namespace {

constexpr size_t READ_CHUNK = size_t{1} << 16;
constexpr int MIB_SHIFT = 20;

// Whole MiB are rounded down: 16777216 bytes show as "16 MiB", and one byte less as "15 MiB".
// Below 1 MiB the exact number is shown.
std::string size_text(size_t bytes)
{
    return bytes >= (size_t{1} << MIB_SHIFT) ? std::to_string(bytes >> MIB_SHIFT) + " MiB"
                                             : std::to_string(bytes) + " bytes";
}

// Reads an open regular file of the size given to its end; why says what failed.
bool read_open_file(int fd, off_t file_size, size_t max_bytes, std::string& bytes, std::string& why)
{
    // Refuses by the stated size first, before memory is reserved for it or anything is read.
    if (static_cast<unsigned long long>(file_size) > max_bytes) {
        why = "it is larger than " + size_text(max_bytes);
        return false;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(file_size));
    std::vector<char> buffer(READ_CHUNK);
    for (;;) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        // The file may have grown since its size was taken, so the limit is checked again before
        // each append. bytes therefore never holds more than max_bytes.
        if (bytes.size() + static_cast<size_t>(n) > max_bytes) {
            why = "it is larger than " + size_text(max_bytes);
            return false;
        }
        bytes.append(buffer.data(), static_cast<size_t>(n));
    }
}

bool open_and_read(const std::string& path, size_t max_bytes, std::string& bytes, std::string& why)
{
    RegularFile file = open_regular_file(path.c_str());
    if (file.fd < 0) {
        // No descriptor and no error number means that the path was found but is not a regular
        // file; info then tells which kind it is.
        if (file.error == 0)
            why = S_ISDIR(file.info.st_mode) ? "it is a folder" : "it is not a regular file";
        else
            why = file.error == ENOENT ? "it does not exist" : std::strerror(file.error);
        return false;
    }
    bool ok = read_open_file(file.fd, file.info.st_size, max_bytes, bytes, why);
    // Needs the descriptor still open, since the file is noted by device and inode. A file that
    // could not be read whole is not noted.
    if (ok)
        note_input_file(file.fd, path);  // no output of the command may replace it
    close(file.fd);
    return ok;
}

// The name with "." and empty parts dropped; false when ".." would climb
// above its start.
bool stays_below(const std::string& name)
{
    // Counts folders below the start, from the text alone. "a/../b" goes 1, 0, 1 and passes;
    // "a/../../b" goes 1, 0, -1 and is refused, even though a later part might climb down again.
    int depth = 0;
    size_t at = 0;
    while (at <= name.size()) {
        size_t end = name.find('/', at);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(at, end - at);
        if (part == "..") {
            if (--depth < 0)
                return false;
        } else if (!part.empty() && part != ".") {
            depth++;
        }
        // For the last part end is name.size(), so this moves past it and ends the loop.
        at = end + 1;
    }
    return true;
}

// Resolves links, "." and ".." to an absolute path. An empty result means failure, with the reason
// in errno.
std::string real_path(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

}  // namespace

bool read_regular_file(const std::string& path, size_t max_bytes, std::string& bytes, std::string& error)
{
    std::string why;
    // On failure bytes may still hold the part read so far; callers should use it only when this
    // returns true.
    if (open_and_read(path, max_bytes, bytes, why))
        return true;
    error = "cannot read " + path + ": " + why;
    return false;
}

namespace {

// The name's real path within the folder, or false with why.
bool resolve_in_folder(const std::string& folder, const std::string& name, std::string& target, std::string& why)
{
    if (name.empty()) {
        why = "no file is named";
        return false;
    }
    if (name[0] == '/') {
        why = "an absolute path, and only files in the model's own folder are read";
        return false;
    }
    if (!stays_below(name)) {
        why = "it lies outside the model's folder";
        return false;
    }
    std::string root = real_path(folder.empty() ? "." : folder);
    // The name is appended directly, so a folder that is not empty must end in '/', as folder_of
    // returns it.
    std::string path = (folder.empty() ? std::string("./") : folder) + name;
    target = real_path(path);
    // realpath resolves only what exists, so a missing file is caught here.
    if (root.empty() || target.empty()) {
        why = errno == ENOENT || errno == ENOTDIR ? "it does not exist" : std::strerror(errno);
        return false;
    }
    // A link inside the folder may still point out of it.
    if (target.compare(0, root.size(), root) != 0 || (target.size() > root.size() && root != "/" &&
                                                      target[root.size()] != '/')) {
        // A shared prefix is not enough: with the root "/m/car", the target "/m/cart/a" begins
        // alike, but its next character is 't' and not '/'. A root of "/" already ends in the
        // separator and is exempt from that test.
        why = "it leads outside the model's folder";
        return false;
    }
    return true;
}

}  // namespace

bool read_file_in_folder(const std::string& folder, const std::string& name, size_t max_bytes, std::string& bytes,
                         std::string& why)
{
    std::string target;
    // Opens the resolved path rather than the name as given, and only after it was found within
    // the folder. Until then bytes is not touched.
    return resolve_in_folder(folder, name, target, why) && open_and_read(target, max_bytes, bytes, why);
}

bool identify_file_in_folder(const std::string& folder, const std::string& name, FileKey& key, std::string& why)
{
    std::string target;
    if (!resolve_in_folder(folder, name, target, why))
        return false;
    struct stat info;
    if (stat(target.c_str(), &info) != 0) {  // stat waits on nothing, not even a FIFO
        why = errno == ENOENT ? "it does not exist" : std::strerror(errno);
        return false;
    }
    key = {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
    return true;
}

// Keeps the slash so that a name can be appended as it is: "a/b.obj" gives "a/", "/b.obj" gives
// "/" and "b.obj" gives "./".
std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}
