// The folder-bound file system of the assimp reader, and its streams over
// bytes in memory.
#include "tools/import/assimp_io.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <assimp/IOStream.hpp>

#include "tools/model/safe_reads.h"
#include "tools/import/text_numbers.h"

namespace {

// A read-only stream over bytes that the file system keeps.
class BytesStream : public Assimp::IOStream {
public:
    explicit BytesStream(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}

    // Only whole items are handed over, as fread does: with 10 bytes left, size 4 and count 3 give
    // 2 items, at_ moves on by 8 and the last 2 bytes stay unread.
    size_t Read(void* buffer, size_t size, size_t count) override
    {
        if (size == 0 || count == 0 || at_ >= bytes_->size())
            return 0;
        // Dividing what is left, rather than multiplying size by count, keeps a huge request from
        // overflowing.
        size_t whole = std::min(count, (bytes_->size() - at_) / size);
        std::memcpy(buffer, bytes_->data() + at_, whole * size);
        at_ += whole * size;
        return whole;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override
    {
        size_t to;
        if (origin == aiOrigin_SET)
            to = offset;
        else if (origin == aiOrigin_CUR)
            to = at_ + offset;  // a negative offset comes as its wrapped value
        else if (origin == aiOrigin_END)
            to = bytes_->size() + offset;
        else
            return aiReturn_FAILURE;
        // A step back past the start wraps to a huge value and is refused here too, with at_
        // unchanged. The end itself is allowed; Read then returns 0.
        if (to > bytes_->size())
            return aiReturn_FAILURE;
        at_ = to;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return at_; }
    size_t FileSize() const override { return bytes_->size(); }
    void Flush() override {}

private:
    // Shared with the file system's maps, so the bytes live as long as any stream on them.
    std::shared_ptr<const std::string> bytes_;
    size_t at_ = 0;
};

std::string real_path_of(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

}  // namespace

std::string plain_file_name(const std::string& name)
{
    std::string plain = name;
    // Backslashes go first, so that ".\" is dropped as well: ".\tex\a.mtl" becomes "tex/a.mtl".
    std::replace(plain.begin(), plain.end(), '\\', '/');
    while (plain.compare(0, 2, "./") == 0)
        plain.erase(0, 2);
    return plain;
}

FolderIoSystem::FolderIoSystem(std::string main_name, std::shared_ptr<const std::string> main_bytes,
                               std::string folder)
    : main_name_(std::move(main_name)), main_bytes_(std::move(main_bytes)), folder_(std::move(folder))
{
}

std::shared_ptr<const std::string> FolderIoSystem::find(const std::string& file) const
{
    std::string name = plain_file_name(file);
    // The model's own bytes come before the maps and the folder, and do not count towards total_.
    if (name == main_name_)
        return main_bytes_;
    // A null entry is an earlier refusal, returned without trying the file again.
    if (auto known = by_name_.find(name); known != by_name_.end())
        return known->second;
    auto refuse = [&](const std::string& why) {
        std::string line = quoted(name) + ": " + why;
        if (std::find(refused_.begin(), refused_.end(), line) == refused_.end())
            refused_.push_back(line);
        by_name_[name] = nullptr;
        return nullptr;
    };
    if (folder_.empty())
        return refuse("no file is read for a model given as bytes");
    std::string bytes, why;
    if (!read_file_in_folder(folder_, name, MAX_MODEL_BYTES, bytes, why))
        return refuse(why);
    // One real file under many names is read, and counted, once.
    std::string path = real_path_of(folder_ + name);
    // A second name for the same file, such as a link, shares the copy already held and leaves
    // total_ as it was.
    if (auto known = by_path_.find(path); known != by_path_.end())
        return by_name_[name] = known->second;
    // total_ grows only after this check, so the subtraction cannot wrap. With 200 MiB held, a
    // file of 60 MiB is refused and one of 56 MiB still fits.
    if (bytes.size() > MAX_NAMED_FILES_BYTES - total_)
        return refuse("the files the model names are larger than " + std::to_string(MAX_NAMED_FILES_BYTES >> 20) +
                      " MiB together");
    total_ += bytes.size();
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    by_path_[path] = shared;
    return by_name_[name] = shared;
}

// Asking loads the file, so a later Open takes it from by_name_, and a failed question is already
// listed in refused_.
bool FolderIoSystem::Exists(const char* file) const { return file && find(file) != nullptr; }

Assimp::IOStream* FolderIoSystem::Open(const char* file, const char* mode)
{
    // The import writes nothing.
    if (!file || !mode || std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+'))
        return nullptr;
    std::shared_ptr<const std::string> bytes = find(file);
    // Each stream has its own position over the shared bytes, and is the caller's until it goes to
    // Close.
    return bytes ? new BytesStream(std::move(bytes)) : nullptr;
}

void FolderIoSystem::Close(Assimp::IOStream* stream) { delete stream; }
