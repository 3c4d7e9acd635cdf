#include "KestromWebView/QANOfflinePkgManager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdio.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "AsciiLower.h"
#include "KestromBase/QANDirectory.h"
#include "KestromBase/QANFile.h"
#include "KestromWebView/QANWebViewDomainManager.h"
#include "KestromWebView/QANWebViewSettings.h"
#include "WebViewLog.h"
#include "qan/dispatch/serial_queue.h"
#include "upgrade/SUFeedClient.h"
#include "upgrade/SUUpdateSignature.h"

namespace fs = std::filesystem;

using kestrom::webview::asciiLower;

namespace {

constexpr const char* kTag = "OfflinePkgManager";

QANError failure(int64_t code, std::string message) {
    return {QANOfflinePkgManager::kErrorDomain, code, std::move(message)};
}

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Held while an update runs; flock conflicts between any two opens, in this process or another.
class UpdateLock {
  public:
    explicit UpdateLock(const fs::path& file) {
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~UpdateLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

qan::dispatch::SerialQueue& updateQueue() {
    static qan::dispatch::SerialQueue queue("com.qan.offlinepkg.update");
    return queue;
}

std::optional<std::string> trimmedSignature(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Swaps the unpacked folder in for the live one and carries the live folder's hidden top-level
// entries over. The replaced content ends up in `retired`.
bool swapIn(const fs::path& unpacked, const fs::path& live, const fs::path& retired,
            std::string* reason) {
    std::error_code ec;
    if (fs::exists(live, ec)) {
        if (::renameat2(AT_FDCWD, unpacked.c_str(), AT_FDCWD, live.c_str(), RENAME_EXCHANGE) != 0) {
            *reason = std::string("swap: ") + std::strerror(errno);
            return false;
        }
        // `unpacked` now holds the old pages.
        for (const auto& entry : fs::directory_iterator(unpacked, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name[0] != '.') continue;
            fs::rename(entry.path(), live / name, ec);
        }
        fs::rename(unpacked, retired, ec);
        return true;
    }
    fs::rename(unpacked, live, ec);
    if (ec) *reason = "rename: " + ec.message();
    return !ec;
}

QANError runUpdate(const OfflinePkgInfo& info, const fs::path& live) {
    std::error_code ec;
    fs::path scratch = live.parent_path() / ".webOfflineFiles.update.XXXXXX";
    std::string pattern = scratch.string();
    if (!::mkdtemp(pattern.data())) {
        return failure(-4, "无法保存 ZIP 文件: " + std::string(std::strerror(errno)));
    }
    scratch = pattern;
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } cleanup{scratch};

    std::string name = fs::path(QUrl(QString::fromStdString(info.downloadUrl)).path().toStdString())
                           .filename()
                           .string();
    if (!isPlainName(name)) name = "package.zip";
    const fs::path archive = scratch / name;
    QANError error;
    if (!SUFeedClient::download({info.downloadUrl, {}}, archive.string(), &error)) {
        return failure(-3, "下载失败: " + error.message);
    }
    KESTROM_WEB_INFO(kTag, "离线包 ZIP 文件已下载到: %@", archive.c_str());

    const std::string key = QANWebViewSettings::current().packagePublicKey;
    if (key.empty()) {
        return failure(-5, "签名校验失败: 未设置离线包公钥");
    }
    const auto signatureText = SUFeedClient::fetch(info.downloadUrl + ".sig", &error);
    const auto signature = signatureText ? trimmedSignature(*signatureText) : std::nullopt;
    if (!signature) {
        return failure(-5, "签名校验失败: 没有签名");
    }
    if (!SUUpdateSignature::verifyFile(archive.string(), *signature, key, &error)) {
        return failure(-5, "签名校验失败: " + error.message);
    }

    const auto md5 = QANFile::getFileMD5AtPath(archive.string());
    if (!md5) {
        return failure(-6, "无法计算下载文件的MD5值");
    }
    if (asciiLower(*md5) != asciiLower(info.md5)) {
        return failure(-6, "MD5校验失败，期望: " + info.md5 + "，实际: " + *md5);
    }
    KESTROM_WEB_INFO(kTag, "离线包 ZIP 文件MD5校验通过: %@", md5->c_str());

    const fs::path unpacked = scratch / "content";
    if (!QANFile::unzipFileAtPath(archive.string(), unpacked.string(), &error)) {
        return failure(-7, "解压失败: " + error.message);
    }
    fs::remove(archive, ec);
    std::string reason;
    if (!swapIn(unpacked, live, scratch / "retired", &reason)) {
        return failure(-7, "解压失败: " + reason);
    }
    KESTROM_WEB_INFO(kTag, "离线包ZIP 文件解压成功，目录: %@, 版本: %@", live.c_str(),
                     info.version.c_str());
    return {};
}

}  // namespace

std::optional<OfflinePkgInfo> OfflinePkgInfo::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    OfflinePkgInfo info;
    const std::pair<const char*, std::string*> fields[] = {
        {"version", &info.version}, {"md5", &info.md5}, {"download_url", &info.downloadUrl}};
    for (const auto& [key, target] : fields) {
        auto found = json.find(key);
        if (found == json.end() || found->is_null()) continue;
        if (!found->is_string()) return std::nullopt;
        *target = found->get<std::string>();
    }
    return info;
}

std::optional<std::string> QANOfflinePkgManager::getOfflineFileDir() {
    const std::string root = QANDirectory::getMarketApplicationSupportDir();
    if (root.empty()) {
        KESTROM_WEB_ERROR(kTag, "Application Support目录获取失败");
        return std::nullopt;
    }
    const fs::path folder = fs::path(root) / kFolderName;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return folder.string();
    fs::create_directories(folder, ec);
    if (ec) {
        KESTROM_WEB_ERROR(kTag, "创建目录失败: %@, 错误: %@", folder.c_str(), ec.message().c_str());
        return std::nullopt;
    }
    KESTROM_WEB_INFO(kTag, "离线包目录创建成功: %@", folder.c_str());
    return folder.string();
}

std::optional<QUrl> QANOfflinePkgManager::getOfflineFilePath(const std::string& pageName) {
    if (!isPlainName(pageName)) return std::nullopt;
    const auto folder = getOfflineFileDir();
    if (!folder) return std::nullopt;
    return QUrl::fromLocalFile(QString::fromStdString(*folder + "/" + pageName + ".html"));
}

std::optional<std::string> QANOfflinePkgManager::staticOfflinePageName(const std::string& urlPath) {
    if (urlPath.empty()) return std::nullopt;
    std::string last = urlPath.substr(urlPath.find_last_of('/') + 1);
    if (!isPlainName(last)) return std::nullopt;
    last[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(last[0])));
    return "offline" + last;
}

std::optional<QUrl> QANOfflinePkgManager::getStaticOfflineFilePathForURLPath(
    const std::string& urlPath) {
    const auto name = staticOfflinePageName(urlPath);
    const auto file = name ? getOfflineFilePath(*name) : std::nullopt;
    std::error_code ec;
    if (!file || !fs::is_regular_file(file->toLocalFile().toStdString(), ec)) {
        KESTROM_WEB_INFO(kTag, "静态离线页不存在: %@", urlPath.c_str());
        return std::nullopt;
    }
    KESTROM_WEB_INFO(kTag, "找到静态离线页: %@", file->toLocalFile().toUtf8().constData());
    return file;
}

bool QANOfflinePkgManager::isInsideOfflineFolder(const QUrl& fileUrl) {
    if (!fileUrl.isLocalFile()) return false;
    const auto folder = getOfflineFileDir();
    if (!folder) return false;
    std::error_code ec;
    const fs::path root = fs::canonical(*folder, ec);
    if (ec) return false;
    const fs::path path = fs::weakly_canonical(fileUrl.toLocalFile().toStdString(), ec);
    if (ec) return false;
    const std::string prefix = root.string() + "/";
    return path.string().compare(0, prefix.size(), prefix) == 0;
}

void QANOfflinePkgManager::updateOfflinePkg(const OfflinePkgInfo& info, Completion completion) {
    const QUrl url(QString::fromStdString(info.downloadUrl), QUrl::StrictMode);
    if (info.downloadUrl.empty() || !url.isValid() || url.host().isEmpty()) {
        if (completion) completion(false, failure(-2, "无效的下载链接"));
        return;
    }
    if (!QANWebViewDomainManager::isTrustedOrigin(url)) {
        if (completion) completion(false, failure(-2, "无效的下载链接: 主机不受信任"));
        return;
    }
    const auto folder = getOfflineFileDir();
    if (!folder) {
        if (completion) completion(false, failure(-4, "无法保存 ZIP 文件: 离线包目录不可用"));
        return;
    }
    const fs::path live(*folder);
    auto lock = std::make_shared<UpdateLock>(live.parent_path() / ".webOfflineFiles.lock");
    if (!lock->held()) {
        if (completion) completion(false, failure(-8, "离线包正在更新"));
        return;
    }
    KESTROM_WEB_INFO(kTag, "开始更新离线包, 版本: %@", info.version.c_str());
    updateQueue().async([info, live, lock, completion = std::move(completion)]() mutable {
        const QANError error = runUpdate(info, live);
        lock.reset();  // a completion may start the next update
        if (error) KESTROM_WEB_ERROR(kTag, "离线包更新失败: %@", describe(error).c_str());
        if (completion) completion(!error, error);
    });
}
