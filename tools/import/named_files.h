// The files a model names (material libraries, glTF buffers and images),
// each real file read once however often and under whatever spelling it
// is named, and all of them within one budget of bytes.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "tools/model/safe_reads.h"

// All the files one model names, together, in bytes.
constexpr size_t MAX_NAMED_BYTES = size_t{256} << 20;

class NamedFiles {
public:
    explicit NamedFiles(std::string folder) : folder_(std::move(folder)) {}

    // The bytes of the file `name` leads to, read from inside the folder
    // (see read_file_in_folder) the first time that real file is named; the
    // pointer stays valid while this lives. Null, with why, when it cannot
    // be read or would take the files past MAX_NAMED_BYTES. `fresh` says
    // whether this real file was named before.
    const std::string* read(const std::string& name, size_t max_bytes, bool& fresh, std::string& why);

private:
    std::string folder_;
    std::map<FileKey, std::string> files_;
    size_t total_ = 0;
};

// Why a file is not read when the files named come past the budget.
std::string over_named_budget();
