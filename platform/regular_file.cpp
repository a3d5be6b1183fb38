// Opening regular files to read without waiting.
#include "platform/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

RegularFile open_regular_file(const char* path)
{
    RegularFile file;
    if (stat(path, &file.info) != 0) {
        file.error = errno;
        return file;
    }
    if (!S_ISREG(file.info.st_mode))
        return file;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    if (fstat(fd, &file.info) != 0) {
        file.error = errno;
        close(fd);
        return file;
    }
    if (!S_ISREG(file.info.st_mode)) {  // replaced since the look above
        close(fd);
        return file;
    }
    // The flag only kept the open from waiting; reads of a regular file do not wait on it.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = fd;
    return file;
}

const char* file_kind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "something else";
}
