// The log directory side of the diagnosis logger: listing for upload and clean-ups.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "GHOS_Diagnose/GHOSLogger.h"
#include "log_file_finder.h"
#include "md5_hex.h"
#include "qan/fileio/file_io.h"

namespace fs = std::filesystem;

namespace {

constexpr char kDiagnoseTag[] = "GHDiagnose";
constexpr int64_t kMinimumCleanBudget = 52428800;
constexpr size_t kHashedKeyMinimumLength = 101;

}  // namespace

std::optional<std::vector<std::string>> GHOSLogger::getPeroidLogFilesWithStartTime(double startTime,
                                                                                   double endTime) {
    if (!config_) return std::nullopt;
    const auto start = static_cast<int64_t>(std::trunc(startTime / 3600)) * 3600;
    const auto end = static_cast<int64_t>(std::trunc(endTime / 3600)) * 3600 + 3599;
    std::vector<std::string> paths;
    bool anyFound = false;
    for (const auto& file : ghos::findFiles(config_->logPath)) {
        if (file.creationTime < start || file.creationTime > end) continue;
        anyFound = true;
        if (!ghos::isMmapCacheFile(file.path)) paths.push_back(file.path.string());
    }
    if (!anyFound) return std::nullopt;

    const std::string key = config_->publicKey.value_or("");
    if (!paths.empty() && key.size() >= kHashedKeyMinimumLength) {
        const fs::path hashFile = fs::path(config_->logPath) / kGHOSPublicKeyHashFileName;
        std::string error;
        if (!qan::fileio::writeFileAtomically(hashFile, ghos::md5HexDigest(key), error,
                                              {.createFolder = false}))
            log(3, kDiagnoseTag, __FILE__, __func__, __LINE__, "%@", error.c_str());
        if (std::find(paths.begin(), paths.end(), hashFile.string()) == paths.end()) {
            paths.push_back(hashFile.string());
        }
    }
    return paths;
}

std::optional<std::vector<std::string>> GHOSLogger::getPeroidLogFilesWithStartTime(
    double startTime, double endTime, uint64_t sizeLimit) {
    auto listed = getPeroidLogFilesWithStartTime(startTime, endTime);
    if (!listed) return listed;
    struct Entry {
        std::string path;
        uint64_t size;
        fs::file_time_type modified;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    for (const auto& path : *listed) {
        std::error_code ec;
        const uint64_t size = fs::file_size(path, ec);
        const uint64_t counted = ec ? 0 : size;
        const auto modified = fs::last_write_time(path, ec);
        entries.push_back({path, counted, ec ? fs::file_time_type::min() : modified});
        total += counted;
    }
    if (total <= sizeLimit) return listed;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
    size_t first = 0;
    while (first < entries.size() && total > sizeLimit) total -= entries[first++].size;
    std::vector<std::string> kept;
    for (size_t i = first; i < entries.size(); ++i) kept.push_back(entries[i].path);
    return kept;
}

void GHOSLogger::autoCleanLogFiles(int64_t budget) {
    if (!config_ || budget < kMinimumCleanBudget) return;
    auto files = ghos::findFiles(config_->logPath);
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.modificationTime > b.modificationTime;
    });
    int64_t left = budget;
    for (const auto& file : files) {
        if (left > 0) {
            left -= static_cast<int64_t>(file.size);
            continue;
        }
        std::error_code ec;
        fs::remove(file.path, ec);
        log(2, kDiagnoseTag, __FILE__, __func__, __LINE__, "del log due to size limit:%lld path:%@",
            static_cast<long long>(budget), file.path.c_str());
    }
}

void GHOSLogger::autoCleanOldMmapFiles(int64_t seconds) {
    if (!config_) return;
    const auto now = static_cast<int64_t>(std::time(nullptr));
    for (const auto& file : ghos::findFiles(config_->logPath)) {
        if (!ghos::isMmapCacheFile(file.path) || file.path.stem() == config_->logFilePrefix) {
            continue;
        }
        if (std::llabs(now - static_cast<int64_t>(file.modificationTime)) <= seconds) continue;
        std::error_code ec;
        fs::remove(file.path, ec);
        log(2, kDiagnoseTag, __FILE__, __func__, __LINE__, "remove old mmap: %@",
            file.path.c_str());
    }
}

bool GHOSLogger::updateMmapFilename() {
    if (!config_) return false;
    std::optional<ghos::FoundFile> newest;
    for (const auto& file : ghos::findFiles(config_->logPath)) {
        if (!ghos::isMmapCacheFile(file.path)) continue;
        if (file.path.stem() == config_->logFilePrefix) return false;
        if (!newest || file.modificationTime > newest->modificationTime) newest = file;
    }
    if (newest) {
        fs::path target = newest->path.parent_path() / config_->logFilePrefix;
        target += newest->path.extension();
        std::error_code ec;
        fs::rename(newest->path, target, ec);
    }
    return true;
}
