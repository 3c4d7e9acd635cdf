#pragma once
// The regular files below a directory, at any depth, with the times the clean-ups and the
// upload listing select by.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <vector>

namespace ghos {

struct FoundFile {
    std::filesystem::path path;
    time_t creationTime = 0;  // birth time where the file system records it, else mtime
    time_t modificationTime = 0;
    uint64_t size = 0;
};

// Files whose attributes cannot be read are left out.
std::vector<FoundFile> findFiles(const std::filesystem::path& directory);

// True when the extension (without its dot) begins with "mmap".
bool isMmapCacheFile(const std::filesystem::path& path);

}  // namespace ghos
