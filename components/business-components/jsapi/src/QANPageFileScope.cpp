#include "KestromJSAPI/QANPageFileScope.h"

#include <QUrl>

#include "KestromBase/QANFile.h"
#include "KestromWebView/QANOfflinePkgManager.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace {

// The download engine's default folder: where the store's downloads land.
fs::path productDownloadFolder() { return qan::paths::caches("com.velmora.qanmac") / "Downloads"; }

std::string plainPath(const std::string& pathOrFileUrl) {
    if (pathOrFileUrl.rfind("file://", 0) != 0) return pathOrFileUrl;
    return QUrl(QString::fromStdString(pathOrFileUrl)).toLocalFile().toStdString();
}

// A path without "." or ".." parts and without a trailing separator.
fs::path normal(const fs::path& path) {
    fs::path result = path.lexically_normal();
    if (result.filename().empty() && result.has_relative_path()) result = result.parent_path();
    return result;
}

// Whether `path` is `folder` itself or lies below it, comparing whole components.
bool within(const fs::path& path, const fs::path& folder, bool allowFolderItself) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (p == path.end() || *p != *f) return false;
    }
    return p != path.end() || allowFolderItself;
}

}  // namespace

std::vector<fs::path> QANPageFileScope::allowedFolders() {
    std::vector<fs::path> folders = {productDownloadFolder(), qan::paths::shared()};
    if (auto offline = QANOfflinePkgManager::getOfflineFileDir()) folders.emplace_back(*offline);
    for (auto& folder : folders) {
        std::error_code ec;
        folder = normal(fs::weakly_canonical(folder, ec));
    }
    return folders;
}

std::optional<fs::path> QANPageFileScope::resolve(const std::string& pathOrFileUrl, Reach reach) {
    const fs::path given = plainPath(pathOrFileUrl);
    if (given.empty() || given.is_relative()) return std::nullopt;
    std::error_code ec;
    const fs::path canonical = normal(fs::weakly_canonical(given, ec));
    if (ec) return std::nullopt;
    for (const fs::path& folder : allowedFolders()) {
        if (within(canonical, folder, reach == Reach::InsideOrRoot)) return canonical;
    }
    return std::nullopt;
}

QANError QANPageFileScope::outsideError() {
    return {kQANFileErrorDomain, 403, "The path is outside the folders pages may use"};
}
