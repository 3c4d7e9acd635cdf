#include "StorvaneCorvex/UpdateCacheHelper.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "StoreLog.h"
#include "qan/paths/paths.h"
#include "upgrade/LoderoUpgrader.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "UpdateCacheHelper";

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

void UpdateCacheHelper::removeUpdateCacheDirectories(const std::string& bundleId) {
    STORE_LOG_WARN(kTag, "removeUpdateCacheDirectories bundleId:%@", bundleId.c_str());
    if (!isPlainName(bundleId)) {
        STORE_LOG_WARN(kTag, "bundle id is invalid");
        return;
    }
    const fs::path folder = qan::paths::caches(bundleId);
    std::error_code ec;
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder, ec)) entries.push_back(entry.path());
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        if (lowered(name).find(LoderoUpgrader::kDownloadMarker) == std::string::npos) continue;
        std::error_code removeError;
        fs::remove_all(entry, removeError);
        if (removeError) {
            STORE_LOG_WARN(kTag, "Delete error: %@  %@", name.c_str(),
                           removeError.message().c_str());
        } else {
            STORE_LOG_INFO(kTag, "Deleted: %@", entry.string().c_str());
        }
    }
}
