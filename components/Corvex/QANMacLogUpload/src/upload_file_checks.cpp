// Which paths the log upload accepts.
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

#include "GHOS_Diagnose/GHLogUploadFileFinder.h"
#include "QANMacLogUpload/QANMacLogUpload.h"
#include "product_folders.h"
#include "upload_log.h"

namespace fs = std::filesystem;

namespace {

bool isMmapCacheName(const fs::path& path) {
    return path.extension().string().rfind(".mmap", 0) == 0 ||
           path.filename().string().find(".mmap") != std::string::npos;
}

}  // namespace

bool QANMacLogUpload::isValidFileForUpload(const std::string& path) {
    if (path.empty() || isMmapCacheName(path)) return false;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // Only regular files: a pipe or device would block or never end when packed.
    if (ec || !fs::is_regular_file(status)) return false;
    const auto size = fs::file_size(path, ec);
    if (ec || size == 0) return false;
    return qanlogupload::isInsideProductFolders(path);
}

bool QANMacLogUpload::directoryContainsValidFiles(const std::string& directory) {
    std::error_code ec;
    fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied,
                                        ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (isValidFileForUpload(it->path().string())) return true;
    }
    return false;
}

bool QANMacLogUpload::isValidDirectoryForUpload(const std::string& path) {
    return !path.empty() && directoryContainsValidFiles(path);
}

bool QANMacLogUpload::isValidPathForUpload(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return false;
    if (fs::is_directory(path, ec)) return isValidDirectoryForUpload(path);
    return isValidFileForUpload(path);
}

bool QANMacLogUpload::directoryContainsMmapFiles(const std::string& directory) {
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        if (isMmapCacheName(it->path())) return true;
    }
    return false;
}

std::vector<std::string> QANMacLogUpload::filterEmptyFiles(
    const std::optional<std::vector<std::string>>& paths) {
    if (!paths || paths->empty()) return {};
    try {
        std::vector<std::string> valid;
        for (const auto& path : *paths) {
            if (isValidFileForUpload(path)) valid.push_back(path);
        }
        return valid;
    } catch (const std::exception& e) {
        UPLOAD_ERROR("[QANMacLogUpload] Safety net: Exception occurred during filtering: %@",
                     e.what());
        return {};
    }
}

std::pair<double, double> QANMacLogUpload::uploadTimeRange(double startTime, double endTime) {
    constexpr double kHour = 3600;
    return {std::floor(startTime / kHour) * kHour, std::floor(endTime / kHour) * kHour + 3599};
}

std::vector<std::string> QANMacLogUpload::findFilesInDirectory(const std::string& directory,
                                                               double startTime, double endTime) {
    const auto [from, to] = uploadTimeRange(startTime, endTime);
    return filterEmptyFiles(
        GHLogUploadFileFinder::searchFile(GHLogUploadFileTimeFilter(from, to), directory));
}
