// The files a v10 command reads and writes: inputs opened without waiting
// and noted, outputs written where the user pointed and never over an input.
#pragma once

#include <string>

// Notes a file a command has opened to read, by device and inode, so that
// no output of the command replaces it (another name or a link to it
// counts as the same file). The tools' readers note their files; a command
// that reads another way notes them itself.
void note_input_file(int fd, const std::string& path);

// Opens a file to read as a command's input: only a regular file, opened
// without waiting (a FIFO with no writer is refused, not waited on), and
// noted. Returns the descriptor, or -1 with a message saying why.
int open_input_file(const std::string& path, std::string& error);

// The file a path names once every symbolic link along its end is followed
// (it may not exist yet): what a regular output replaces. False with errno
// set when the links go round.
bool follow_links(const std::string& path, std::string& target);

// How messages name an output: "standard output" for "-", else the path.
std::string output_name(const std::string& path);

enum class OutputResult { written, is_an_input, failed };

// Writes bytes as a command's output at path:
//   "-"                          standard output
//   an existing device or FIFO   written through as it is
//   a symbolic link              followed: its target is replaced (or made)
//   a regular file, or nothing   replaced through a temporary file in the
//                                same folder, so that a failed write leaves
//                                the file as it was
// An output that is the same file as a noted input is left untouched:
// is_an_input, with a message naming both.
OutputResult write_output(const std::string& path, const std::string& bytes, std::string& error);

// Only the input check of write_output: is_an_input, or written meaning the
// output may be written. A command with several outputs checks them all
// before it writes the first.
OutputResult check_output(const std::string& path, std::string& error);
