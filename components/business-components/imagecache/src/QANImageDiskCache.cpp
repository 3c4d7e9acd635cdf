#include "KestromImageCache/QANImageDiskCache.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include <QCryptographicHash>

#include "qan/fileio/file_io.h"

namespace fs = std::filesystem;

namespace {

// How many stores pass between two looks at the folder's size.
constexpr uint64_t kStoresPerTrim = 16;

}  // namespace

QANImageDiskCache::QANImageDiskCache(fs::path folder, uint64_t byteLimit)
    : QANImageDiskCache([folder = std::move(folder)] { return folder; }, byteLimit) {}

QANImageDiskCache::QANImageDiskCache(FolderProvider folder, uint64_t byteLimit)
    : folder_(std::move(folder)), byteLimit_(byteLimit) {}

std::string QANImageDiskCache::fileNameForKey(const std::string& key) {
    return QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

fs::path QANImageDiskCache::pathForKey(const std::string& key) const {
    return folder() / fileNameForKey(key);
}

std::optional<std::string> QANImageDiskCache::dataForKey(const std::string& key) const {
    const fs::path path = pathForKey(key);
    std::string bytes, error;
    if (qan::fileio::readWholeFile(path, bytes, error) != qan::fileio::ReadOutcome::Read) {
        return std::nullopt;
    }
    // The time of last use, for trimming.
    std::error_code ec;
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
    return bytes;
}

bool QANImageDiskCache::storeData(const std::string& data, const std::string& key) {
    std::string error;
    if (!qan::fileio::writeFileAtomically(pathForKey(key), data, error)) return false;
    if (++storesSinceTrim_ % kStoresPerTrim == 0) trimToLimit();
    return true;
}

void QANImageDiskCache::removeData(const std::string& key) {
    std::error_code ec;
    fs::remove(pathForKey(key), ec);
}

void QANImageDiskCache::removeAll() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder(), ec)) {
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
    }
}

void QANImageDiskCache::trimToLimit() {
    struct File {
        fs::path path;
        fs::file_time_type used;
        uint64_t size;
    };
    std::vector<File> files;
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder(), ec)) {
        std::error_code statError;
        if (!entry.is_regular_file(statError)) continue;
        const uint64_t size = entry.file_size(statError);
        const auto used = entry.last_write_time(statError);
        if (statError) continue;
        files.push_back({entry.path(), used, size});
        total += size;
    }
    if (total <= byteLimit_) return;
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.used < b.used; });
    for (const File& file : files) {
        if (total <= byteLimit_) break;
        std::error_code removeError;
        if (fs::remove(file.path, removeError)) total -= file.size;
    }
}
