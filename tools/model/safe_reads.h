// Reading the model file and the files it names (OBJ material libraries,
// glTF buffers and images) safely: regular files only, opened without
// blocking, within a size limit, and a named file only from inside the
// model's own folder (or below it).
#pragma once

#include <cstddef>
#include <string>

// The largest model file, and the largest file a model names.
constexpr size_t MAX_MODEL_BYTES = size_t{256} << 20;
constexpr size_t MAX_MATERIAL_BYTES = size_t{16} << 20;

// Reads a whole regular file of at most max_bytes. A FIFO, a device or a
// folder is refused without waiting on it. error names the file and says why.
bool read_regular_file(const std::string& path, size_t max_bytes, std::string& bytes, std::string& error);

// Reads the file that a model names as `name`, relative to `folder`, the
// model's own. Refused, with why saying the reason without the name: an
// absolute name, a name that leaves the folder (through "..", or a link
// that points out of it), a file that is missing or not a regular file,
// one over max_bytes.
bool read_file_in_folder(const std::string& folder, const std::string& name, size_t max_bytes, std::string& bytes,
                         std::string& why);

// The real file a name leads to, told apart from every other by its device
// and inode, however it is spelled.
struct FileKey {
    unsigned long long device = 0, inode = 0;
    auto operator<=>(const FileKey&) const = default;
};

// The checks of read_file_in_folder without reading: the real file `name`
// leads to, or false with why.
bool identify_file_in_folder(const std::string& folder, const std::string& name, FileKey& key, std::string& why);

// The folder a file lies in, ending in '/' ("./" for a bare name).
std::string folder_of(const std::string& path);
