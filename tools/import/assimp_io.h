// The file system assimp is given: the model's own bytes from memory, and
// every other file it asks for only from inside the model's folder, as a
// regular file opened without blocking, each within the size limit, all of
// them within a total, each real file read once.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <assimp/IOSystem.hpp>

// What the folder's files cost together: past this a model's named files
// are refused.
constexpr size_t MAX_NAMED_FILES_BYTES = size_t{256} << 20;

class FolderIoSystem : public Assimp::IOSystem {
public:
    // main_name: the name the model's bytes are served under; folder: the
    // model's own ("" reads no other file).
    FolderIoSystem(std::string main_name, std::shared_ptr<const std::string> main_bytes, std::string folder);

    bool Exists(const char* file) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode) override;
    void Close(Assimp::IOStream* stream) override;

    // "NAME: why" for each file asked for and not given, in order, once each.
    const std::vector<std::string>& refused() const { return refused_; }

private:
    std::shared_ptr<const std::string> find(const std::string& file) const;

    std::string main_name_;
    std::shared_ptr<const std::string> main_bytes_;
    std::string folder_;
    // Files read so far, by the name asked for and by their real path; the
    // total of the distinct ones. Exists() fills them too, so mutable.
    mutable std::map<std::string, std::shared_ptr<const std::string>> by_name_, by_path_;
    mutable size_t total_ = 0;
    mutable std::vector<std::string> refused_;
};

// The name as assimp's readers write it, with the separators of other
// systems as '/', and "./" dropped from its front.
std::string plain_file_name(const std::string& name);
