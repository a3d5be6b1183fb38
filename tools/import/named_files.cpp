// The files a model names, read once per real file.
#include "tools/import/named_files.h"

namespace {

constexpr int MIB_SHIFT = 20;

}  // namespace

std::string over_named_budget()
{
    // 268435456 >> 20 prints as 256.
    return "the files the model names come to more than " + std::to_string(MAX_NAMED_BYTES >> MIB_SHIFT) + " MiB";
}

const std::string* NamedFiles::read(const std::string& name, size_t max_bytes, bool& fresh, std::string& why)
{
    FileKey key;
    // Keyed by the file's identity, not its name, so a second spelling finds the first one's
    // bytes.
    if (!identify_file_in_folder(folder_, name, key, why))
        return nullptr;
    auto known = files_.find(key);
    fresh = known == files_.end();
    if (!fresh)
        return &known->second;
    std::string bytes;
    if (!read_file_in_folder(folder_, name, max_bytes, bytes, why))
        return nullptr;
    // total_ never passes the budget, so the subtraction cannot wrap; a refused file is neither
    // stored nor counted.
    if (bytes.size() > MAX_NAMED_BYTES - total_) {
        why = over_named_budget();
        return nullptr;
    }
    total_ += bytes.size();
    // Later inserts do not move map entries, so pointers already handed out hold.
    return &files_.emplace(key, std::move(bytes)).first->second;
}
