#include "KestromBase/QANApkEngineStorageManager.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/statvfs.h>
#include <system_error>

#include "KestromBase/QANDirectory.h"
#include "KestromLog.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "QANApkEngineStorageManager";

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool existsAt(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

QANApkEngineStorageManager& QANApkEngineStorageManager::sharedManager() {
    static QANApkEngineStorageManager manager;
    return manager;
}

std::string QANApkEngineStorageManager::defaultEmuPath() const {
    return QANDirectory::getEngineApplicationSupportDir() + "/emu";
}

std::optional<std::string> QANApkEngineStorageManager::customEmuPath() const {
    auto stored =
        QANMacTessel::publicTessel().getStringForKey(std::string(kQANApkEngineEmuPathKey));
    if (!stored || stored->empty()) {
        KESTROM_LOG_INFO(kTag, "[customEmuPath] => nil (tessel empty)");
        return std::nullopt;
    }
    KESTROM_LOG_INFO(kTag, "[customEmuPath] => %@", stored->c_str());
    return stored;
}

bool QANApkEngineStorageManager::isCustomEmuPathAvailable(const std::string& path) const {
    if (path.empty()) {
        KESTROM_LOG_INFO(kTag, "[isCustomEmuPathAvailable] => NO (empty input)");
        return false;
    }
    const bool exists = existsAt(path);
    KESTROM_LOG_INFO(kTag, "[isCustomEmuPathAvailable] exists=%d for %@", exists ? 1 : 0,
                     path.c_str());
    return exists;
}

std::string QANApkEngineStorageManager::effectiveEmuPath() const {
    auto custom = customEmuPath();
    if (custom && isCustomEmuPathAvailable(*custom)) return *custom;
    if (custom) {
        KESTROM_LOG_INFO(kTag,
                         "[effectiveEmuPath] customEmuPath unreachable, fallback to default. "
                         "custom=%@",
                         custom->c_str());
    }
    return defaultEmuPath();
}

void QANApkEngineStorageManager::setCustomEmuPath(const std::string& path) {
    const std::string value = trimmed(path);
    auto& store = QANMacTessel::publicTessel();
    if (value.empty()) {
        store.removeValueForKey(std::string(kQANApkEngineEmuPathKey));
        KESTROM_LOG_INFO(kTag, "clear custom emu path");
    } else {
        store.setString(value, std::string(kQANApkEngineEmuPathKey));
        KESTROM_LOG_INFO(kTag, "set custom emu path => %@", value.c_str());
    }
    qan::dispatch::mainQueue().async([this] {
        qan::notify::NotificationCenter::defaultCenter().post(
            kQANApkEngineStorageDidChangeNotification, this);
    });
}

std::string QANApkEngineStorageManager::composeEmuPathInsideParentDir(
    const std::string& parentDir) const {
    const std::string parent = trimmed(parentDir);
    if (parent.empty()) return "";
    return (fs::path(parent) / "emu").string();
}

uint64_t QANApkEngineStorageManager::currentEmuTotalSize() const {
    const std::string root = effectiveEmuPath();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return 0;
    uint64_t total = 0;
    for (fs::recursive_directory_iterator
             it(root, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        if (it->is_symlink(sizeError) || !it->is_regular_file(sizeError)) continue;
        const uintmax_t size = it->file_size(sizeError);
        if (!sizeError) total += size;
    }
    return total;
}

std::optional<std::string> QANApkEngineStorageManager::_existingAncestorForPath(
    const std::string& path) const {
    if (path.empty()) return std::nullopt;
    std::string text = path;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    fs::path current(text);
    while (current != "/") {
        std::error_code ec;
        if (fs::symlink_status(current, ec).type() != fs::file_type::not_found && !ec) {
            return current.string();
        }
        const fs::path parent = current.parent_path();
        if (parent == current || parent.empty()) break;
        current = parent;
    }
    if (existsAt("/")) return std::string("/");
    return std::nullopt;
}

// Linux keeps no separate "important usage" figure: both readings are the space an
// unprivileged user may still fill (f_bavail), never the blocks reserved for root.
uint64_t QANApkEngineStorageManager::availableCapacityBytesForPath(const std::string& path) const {
    auto ancestor = _existingAncestorForPath(path);
    if (!ancestor) return 0;
    struct statvfs info {};
    const int result = statvfs(ancestor->c_str(), &info);
    const std::string failure = result == 0 ? "(null)" : std::strerror(errno);
    const uint64_t important =
        result == 0 ? static_cast<uint64_t>(info.f_bavail) * info.f_frsize : 0;
    const uint64_t basic = important;
    if (important != 0) return important;
    KESTROM_LOG_WARN(kTag, "availableCapacity get fail %@ importantUsage=%llu basic=%llu err=%@",
                     ancestor->c_str(), static_cast<unsigned long long>(important),
                     static_cast<unsigned long long>(basic), failure.c_str());
    return 0;
}

void QANApkEngineStorageManager::requestMigrationToTargetEmuPath(const std::string& targetEmuPath) {
    if (targetEmuPath.empty()) {
        KESTROM_LOG_WARN(kTag, "requestMigration with empty target, ignore");
        return;
    }
    KESTROM_LOG_INFO(kTag, "post migration request, target emu=%@", targetEmuPath.c_str());
    qan::dispatch::mainQueue().async([this, targetEmuPath] {
        qan::notify::NotificationCenter::defaultCenter().post(
            kQANApkEngineStorageMigrateRequestNotification, this,
            {{"targetEmuPath", targetEmuPath}});
    });
}
