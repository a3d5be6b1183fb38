// Opening a file to read only when it is a regular file, without ever
// waiting: the models and the files they name are read this way.
#pragma once

#include <sys/stat.h>

// What open_regular_file found.
struct RegularFile {
    int fd = -1;             // the file, open to read; -1 when nothing was opened
    int error = 0;           // with fd -1: the errno of the look or the open that failed,
                             // 0 when the file is there but not a regular file
    struct stat info = {};   // the file's status, when it could be looked at
};

// Opens path to read when it is a regular file. A FIFO, a device, a socket
// or a folder is refused without being opened (a FIFO's open waits for a
// writer, a device's open can wait or act), and the open itself cannot
// wait: the file is looked at, opened without waiting and looked at again,
// in case another file took its name in between. Reads of the descriptor
// wait as usual, which for a regular file means never for long.
RegularFile open_regular_file(const char* path);

// What a file that is not a regular one is, for the line that says so:
// "a folder", "a FIFO", "a character device" and so on.
const char* file_kind(mode_t mode);
