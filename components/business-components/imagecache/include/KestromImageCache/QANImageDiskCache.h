#pragma once
// The bytes of downloaded images in one folder, one file per key named by the SHA-256 of the
// key (64 lower-case hexadecimal digits), so no key can reach outside the folder.
//
//   QANImageDiskCache disk(qan::paths::caches(bundleId) / "ImageCache");
//   disk.storeData(bytes, url);
//   std::optional<std::string> bytes = disk.dataForKey(url);
//
// Files are written whole (a temporary file renamed over the target). When the folder holds
// more than its byte limit, the files used longest ago go first. A cache made with a folder
// provider asks it at every use, so it follows the program's cache folder. Any thread may call.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QANImageDiskCache {
  public:
    static constexpr uint64_t kDefaultByteLimit = 256ull << 20;

    using FolderProvider = std::function<std::filesystem::path()>;

    explicit QANImageDiskCache(std::filesystem::path folder,
                               uint64_t byteLimit = kDefaultByteLimit);
    explicit QANImageDiskCache(FolderProvider folder, uint64_t byteLimit = kDefaultByteLimit);

    static std::string fileNameForKey(const std::string& key);
    std::filesystem::path pathForKey(const std::string& key) const;
    std::filesystem::path folder() const { return folder_(); }

    std::optional<std::string> dataForKey(const std::string& key) const;
    bool storeData(const std::string& data, const std::string& key);
    void removeData(const std::string& key);
    void removeAll();
    // Removes the files used longest ago until the folder is within its limit.
    void trimToLimit();

  private:
    const FolderProvider folder_;
    const uint64_t byteLimit_;
    std::atomic<uint64_t> storesSinceTrim_{0};
};
