#include "StorvaneCore/FileUtils.h"

#include <cerrno>
#include <sys/statvfs.h>
#include <system_error>

#include "KestromBase/QANFile.h"
#include "StoreLog.h"
#include "StorvaneCore/QANMainBundle.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "FileUtils";

void setError(QANError* error, const std::error_code& ec) {
    if (error) *error = QANError{"NSPOSIXErrorDomain", ec.value(), ec.message()};
}

bool anythingAt(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Creates the missing parent folder of `target`; false (logged) when that fails.
bool ensureParentFolder(const fs::path& target) {
    const fs::path parent = target.parent_path();
    if (parent.empty() || anythingAt(parent)) return true;
    STORE_LOG_INFO(kTag, "%@不存在，创建目录", parent.c_str());
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
        STORE_LOG_ERROR(kTag, "目录创建失败。目录路径：%@. 错误：%@", parent.c_str(),
                        ec.message().c_str());
        return false;
    }
    return true;
}

bool removeAll(const fs::path& path, std::error_code& ec) {
    fs::remove_all(path, ec);
    return !ec;
}

// A resource id is one path component.
bool isPlainId(const std::string& id) {
    return !id.empty() && id.find('/') == std::string::npos && id.find("..") == std::string::npos &&
           id.find('\0') == std::string::npos;
}

}  // namespace

bool FileUtils::isFileExist(const std::string& path) { return !path.empty() && anythingAt(path); }

bool FileUtils::moveFile(const std::string& source, const std::string& target) {
    if (!isFileExist(source) || target.empty()) {
        STORE_LOG_ERROR(kTag, "moveFile file path not exist.path:%@ target path:%@", source.c_str(),
                        target.c_str());
        return false;
    }
    if (!ensureParentFolder(target)) return false;
    std::error_code ec;
    if (anythingAt(target) && !removeAll(target, ec)) return false;
    fs::rename(source, target, ec);
    if (ec == std::errc::cross_device_link) {
        ec.clear();
        fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (!ec) {
            removeAll(source, ec);
        } else {
            std::error_code cleanup;
            fs::remove_all(target, cleanup);
        }
    }
    if (ec) {
        STORE_LOG_ERROR(kTag, "moveFile failed. source:%@ target:%@ error:%@", source.c_str(),
                        target.c_str(), ec.message().c_str());
        return false;
    }
    STORE_LOG_INFO(kTag, "moveFile success.source:%@ target:%@", source.c_str(), target.c_str());
    return true;
}

bool FileUtils::copyFile(const std::string& source, const std::string& target, bool,
                         QANError* error) {
    if (source.empty() || target.empty() || !anythingAt(source)) {
        STORE_LOG_INFO(kTag, "传入路径为空或目标路径为空或原路径不存在.原路径:%@", source.c_str());
        return false;
    }
    std::error_code ec;
    if (anythingAt(target) && !removeAll(target, ec)) {
        STORE_LOG_ERROR(kTag, "删除目标目录失败: %@ 源路径:%@ 目标路径:%@", ec.message().c_str(),
                        source.c_str(), target.c_str());
        setError(error, ec);
        return false;
    }
    if (!ensureParentFolder(target)) return false;
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        STORE_LOG_ERROR(kTag, "拷贝目录失败: %@ 源路径:%@ 目标路径:%@", ec.message().c_str(),
                        source.c_str(), target.c_str());
        setError(error, ec);
        return false;
    }
    return true;
}

bool FileUtils::deleteFile(const std::string& path) {
    if (!isFileExist(path)) {
        STORE_LOG_INFO(kTag, "文件不存在，无需删除。文件路径：%@", path.c_str());
        return true;
    }
    std::error_code ec;
    if (!removeAll(path, ec)) {
        STORE_LOG_ERROR(kTag, "文件删除失败。文件路径：%@ 失败原因:%@", path.c_str(),
                        ec.message().c_str());
        return false;
    }
    STORE_LOG_INFO(kTag, "文件删除成功。文件路径：%@", path.c_str());
    return true;
}

bool FileUtils::deleteAllSubfoldersAtPath(const std::string& path, QANError* error) {
    std::error_code ec;
    fs::directory_iterator entries(path, ec);
    if (ec) {
        STORE_LOG_ERROR(kTag, "遍历目录失败: %@", ec.message().c_str());
        setError(error, ec);
        return false;
    }
    bool allRemoved = true;
    for (const fs::directory_entry& entry : entries) {
        std::error_code kind;
        if (!entry.is_directory(kind) || entry.is_symlink(kind)) continue;
        std::error_code removal;
        if (removeAll(entry.path(), removal)) {
            STORE_LOG_INFO(kTag, "已删除文件夹: %@", entry.path().c_str());
        } else {
            STORE_LOG_ERROR(kTag, "删除失败: %@, 错误: %@", entry.path().c_str(),
                            removal.message().c_str());
            setError(error, removal);
            allRemoved = false;
        }
    }
    return allRemoved;
}

std::optional<std::string> FileUtils::getDirPathSafely(const std::string& path) {
    if (path.empty()) return std::nullopt;
    if (anythingAt(path)) return path;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (!ec) return path;
    STORE_LOG_ERROR(kTag, "创建子目录失败: %@ 路径:%@", ec.message().c_str(), path.c_str());
    // Another writer may have made it in the meantime.
    if (ec == std::errc::file_exists) return path;
    return std::nullopt;
}

std::optional<std::string> FileUtils::md5ForBigFile(const std::string& path) {
    return QANFile::getFileMD5AtPath(path);
}

std::optional<int64_t> FileUtils::getFreeSpace() {
    struct statvfs volume {};
    if (::statvfs("/", &volume) != 0) {
        const std::error_code ec(errno, std::generic_category());
        STORE_LOG_ERROR(kTag, "获取文件URL (%@) 宗卷资源值失败. error:%@", "file:///",
                        ec.message().c_str());
        return std::nullopt;
    }
    const int64_t available =
        static_cast<int64_t>(volume.f_bavail) * static_cast<int64_t>(volume.f_frsize);
    STORE_LOG_WARN(kTag, "通过 NSURLVolumeAvailableCapacityKey 获取到可用空间: %lld 字节",
                   static_cast<long long>(available));
    return available;
}

std::optional<std::string> FileUtils::getLocalDeponaResourcePath(const std::string& appId,
                                                                 const std::string& resId) {
    return getLocalDeponaResourcePath(QANMainBundle::main(), appId, resId);
}

std::optional<std::string> FileUtils::getLocalDeponaResourcePath(const QANMainBundle& bundle,
                                                                 const std::string& appId,
                                                                 const std::string& resId) {
    if (!isPlainId(appId) || !isPlainId(resId)) {
        STORE_LOG_ERROR(kTag, "getLocalDeponaResourcePath: 非法的资源标识 appId=%@ resId=%@",
                        appId.c_str(), resId.c_str());
        return std::nullopt;
    }
    return (bundle.resourcesPath() / "depona" / appId / "app" / "online" / resId).string();
}

bool FileUtils::unZipFile(const std::string& archive, const std::string& destination) {
    if (!isFileExist(archive) || destination.empty()) return false;
    QANError error;
    if (!QANFile::unzipFileAtPath(archive, destination, &error)) {
        STORE_LOG_ERROR(kTag, "解压失败: %@ -> %@ %@", archive.c_str(), destination.c_str(),
                        describe(error).c_str());
        return false;
    }
    return true;
}
