#include "KestromBase/QANDirectory.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#include "FileUrl.h"
#include "KestromLog.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "QANDirectory";

void setError(QANError* error, int64_t code, std::string message) {
    if (error) *error = QANError{kQANDirectoryErrorDomain, code, std::move(message)};
}

bool isHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

// A sub-folder name may come from a web page; ".." would lead out of the store data root.
bool leavesTheRoot(const std::string& name) {
    for (const auto& part : fs::path(name)) {
        if (part == "..") return true;
    }
    return false;
}

// Something is at the path, also a dangling symbolic link.
bool existsAt(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

bool isDirectoryAt(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Sorted so that repeated listings of the same folder agree.
std::optional<std::vector<std::string>> entryNames(const fs::path& path, std::error_code& ec) {
    std::vector<std::string> names;
    fs::directory_iterator it(path, ec);
    if (ec) return std::nullopt;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    if (ec) return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

// The birth time where the file system keeps one; "" otherwise.
std::string creationTimeText(const struct statx& info) {
    if (!(info.stx_mask & STATX_BTIME)) return "";
    const std::time_t seconds = static_cast<std::time_t>(info.stx_btime.tv_sec);
    std::tm utc{};
    if (!gmtime_r(&seconds, &utc)) return "";
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) return "";
    return text;
}

std::optional<nlohmann::json> listingOf(const fs::path& path, bool followLink) {
    std::error_code ec;
    const fs::file_status status = followLink ? fs::status(path, ec) : fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::not_found || ec) {
        KESTROM_LOG_INFO(kTag, "getDirectoryStructureJsonStr.path '%@' is not dir.", path.c_str());
        return std::nullopt;
    }
    if (status.type() == fs::file_type::directory) {
        auto names = entryNames(path, ec);
        if (!names) {
            KESTROM_LOG_ERROR(kTag, "contents == nil");
            return std::nullopt;
        }
        nlohmann::json object = nlohmann::json::object();
        for (const std::string& name : *names) {
            if (isHidden(name)) continue;
            auto child = listingOf(path / name, false);
            if (!child) return std::nullopt;
            object[name] = std::move(*child);
        }
        return object;
    }
    struct statx info {};
    const int flags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
    if (statx(AT_FDCWD, path.c_str(), flags, STATX_SIZE | STATX_BTIME, &info) != 0) {
        KESTROM_LOG_ERROR(kTag, "getDirectoryStructureJsonStr.attributes==null");
        return std::nullopt;
    }
    return nlohmann::json{{"size", static_cast<uint64_t>(info.stx_size)},
                          {"createTime", creationTimeText(info)}};
}

bool createWithParents(const fs::path& path, std::error_code& ec) {
    fs::create_directories(path, ec);
    if (ec) return false;
    return isDirectoryAt(path);
}

}  // namespace

bool QANDirectory::createDirectoryAtPath(const std::string& path, QANError* error) {
    if (path.empty()) {
        setError(error, 400, "目录路径为空");
        return false;
    }
    std::error_code ec;
    if (!createWithParents(path, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        KESTROM_LOG_ERROR(kTag, "创建目录失败: %@, 错误是%@", path.c_str(), ec.message().c_str());
        setError(error, 500, ec.message());
        return false;
    }
    KESTROM_LOG_INFO(kTag, "创建目录成功: %@", path.c_str());
    return true;
}

std::optional<std::vector<std::string>> QANDirectory::openDirectoryAtPath(const std::string& path,
                                                                          QANError* error) {
    if (path.empty()) {
        setError(error, 400, "目录路径为空");
        return std::nullopt;
    }
    if (!existsAt(path)) {
        KESTROM_LOG_ERROR(kTag, "目录不存在: %@", path.c_str());
        setError(error, 404, "目录不存在");
        return std::nullopt;
    }
    if (!isDirectoryAt(path)) {
        KESTROM_LOG_ERROR(kTag, "路径不是目录: %@", path.c_str());
        setError(error, 400, "路径不是目录");
        return std::nullopt;
    }
    std::error_code ec;
    auto names = entryNames(path, ec);
    if (!names) {
        KESTROM_LOG_ERROR(kTag, "打开目录失败: %@, 错误是%@", path.c_str(), ec.message().c_str());
        setError(error, 501, ec.message());
        return std::nullopt;
    }
    KESTROM_LOG_INFO(kTag, "打开目录成功: %@", path.c_str());
    return names;
}

bool QANDirectory::deleteDirectoryAtPath(const std::string& path, QANError* error) {
    if (path.empty()) {
        setError(error, 400, "目录路径为空");
        return false;
    }
    if (!existsAt(path)) {
        KESTROM_LOG_ERROR(kTag, "目录不存在: %@", path.c_str());
        setError(error, 404, "目录不存在");
        return false;
    }
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) {
        KESTROM_LOG_ERROR(kTag, "删除目录失败: %@, 错误是%@", path.c_str(), ec.message().c_str());
        setError(error, 502, ec.message());
        return false;
    }
    KESTROM_LOG_INFO(kTag, "删除目录成功: %@", path.c_str());
    return true;
}

std::optional<std::string> QANDirectory::ensureDirectoryExists(const std::string& path) {
    if (path.empty()) {
        KESTROM_LOG_ERROR(kTag, "目录路径为空，无法校验/创建目录");
        return std::nullopt;
    }
    if (isDirectoryAt(path)) return path;
    std::error_code ec;
    const bool replacing = existsAt(path);
    if (replacing) {
        KESTROM_LOG_WARN(kTag, "路径%@已存在但不是目录，先删除再重建", path.c_str());
        fs::remove(path, ec);
        if (ec) {
            KESTROM_LOG_ERROR(kTag, "删除非目录文件失败: %@, error: %@(%ld)", path.c_str(),
                              ec.category().name(), static_cast<long>(ec.value()));
            return std::nullopt;
        }
    }
    if (!createWithParents(path, ec)) {
        KESTROM_LOG_ERROR(
            kTag,
            replacing ? "重建目录失败: %@, error: %@(%ld)" : "创建目录失败: %@, error: %@(%ld)",
            path.c_str(), ec.category().name(), static_cast<long>(ec.value()));
        return std::nullopt;
    }
    KESTROM_LOG_INFO(kTag, replacing ? "已重建目录: %@" : "已创建目录: %@", path.c_str());
    return path;
}

bool QANDirectory::clearContentsOfDirectoryAtURL(const std::string& directoryUrl, QANError* error) {
    const fs::path directory = kestrom::detail::plainPathFromFileUrl(directoryUrl);
    std::error_code ec;
    auto names = directory.empty() ? std::nullopt : entryNames(directory, ec);
    if (!names) {
        if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
        setError(error, ec.value(), ec.message());
        if (error) error->domain = ec.category().name();
        return false;
    }
    for (const std::string& name : *names) {
        if (isHidden(name)) continue;
        fs::remove_all(directory / name, ec);
        if (ec) {
            setError(error, ec.value(), ec.message());
            if (error) error->domain = ec.category().name();
            return false;
        }
    }
    return true;
}

std::optional<nlohmann::json> QANDirectory::createDirectoryJsonObject(const std::string& path) {
    if (path.empty()) {
        KESTROM_LOG_INFO(kTag, "getDirectoryStructureJsonStr.path '%@' is not dir.", "");
        return std::nullopt;
    }
    return listingOf(path, true);
}

std::optional<std::string> QANDirectory::generateDirectoryJsonStringFromPath(
    const std::string& path) {
    auto object = createDirectoryJsonObject(path);
    if (!object) {
        KESTROM_LOG_ERROR(kTag, "directoryJsonAsDict == nil");
        return std::nullopt;
    }
    // Names that are not valid UTF-8 are written with replacement characters rather than
    // failing the whole listing.
    return object->dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string QANDirectory::getMarketApplicationSupportDir() {
    return qan::paths::applicationSupport("com.velmora.qanmac").string();
}

std::string QANDirectory::getEngineApplicationSupportDir() {
    return qan::paths::applicationSupport("com.velmora.qanmac.engine").string();
}

std::optional<std::string> QANDirectory::getMarketApplicationSupportSubDir(
    const std::string& name) {
    if (name.empty()) {
        KESTROM_LOG_ERROR(kTag, "subDirName 不能为空");
        return std::nullopt;
    }
    if (leavesTheRoot(name)) {
        KESTROM_LOG_ERROR(kTag, "subDirName 不能包含 ..: %@", name.c_str());
        return std::nullopt;
    }
    // Joined as text: a name starting with "/" stays below the root.
    auto result = ensureDirectoryExists(getMarketApplicationSupportDir() + "/" + name);
    KESTROM_LOG_DEBUG(kTag, "getApplicationSupportSubDir: %@", result ? result->c_str() : nullptr);
    return result;
}
