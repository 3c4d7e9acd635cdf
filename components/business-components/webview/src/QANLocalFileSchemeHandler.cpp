#include "KestromWebView/QANLocalFileSchemeHandler.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "AsciiLower.h"
#include "KestromWebView/QANOfflinePkgManager.h"
#include "KestromWebView/QANWebViewDomainManager.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "WebViewLog.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

using kestrom::webview::asciiLower;

namespace {

constexpr const char* kTag = "QANWKWeb_LocalFileSchemeHandler";
constexpr const char* kWhiteListKey = "qanlocal_path_white_list";
constexpr const char* kPrefix = "qanlocal://";

std::string expandTilde(const std::string& path) {
    if (path == "~") return qan::paths::home().string();
    if (path.rfind("~/", 0) == 0) return (qan::paths::home() / path.substr(2)).string();
    return path;
}

// The absolute, lexically normal form with every existing symbolic link resolved.
std::optional<fs::path> canonicalForm(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    fs::path absolute = fs::path(expandTilde(path));
    if (!absolute.is_absolute()) return std::nullopt;
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(absolute.lexically_normal(), ec);
    if (ec) return std::nullopt;
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

bool isInside(const std::string& path, const std::string& folder) {
    if (path == folder) return true;
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

QWebEngineUrlRequestJob::Error jobError(QANLocalFileSchemeHandler::Refusal refusal) {
    using Refusal = QANLocalFileSchemeHandler::Refusal;
    switch (refusal) {
        case Refusal::InvalidUrl:
            return QWebEngineUrlRequestJob::UrlInvalid;
        case Refusal::NotFound:
            return QWebEngineUrlRequestJob::UrlNotFound;
        case Refusal::Unreadable:
            return QWebEngineUrlRequestJob::RequestFailed;
        default:
            return QWebEngineUrlRequestJob::RequestDenied;
    }
}

const char* refusalText(QANLocalFileSchemeHandler::Refusal refusal) {
    using Refusal = QANLocalFileSchemeHandler::Refusal;
    switch (refusal) {
        case Refusal::InvalidUrl:
            return "无效的URL格式";
        case Refusal::NotFound:
            return "文件不存在";
        case Refusal::Unreadable:
            return "读取文件失败";
        case Refusal::UntrustedInitiator:
            return "请求来源不受信任";
        default:
            return "无权访问该路径";
    }
}

std::optional<std::string> readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t findNoCase(const std::string& text, const std::string& needle) {
    return asciiLower(text).find(asciiLower(needle));
}

}  // namespace

QANLocalFileSchemeHandler& QANLocalFileSchemeHandler::sharedHandler() {
    static auto* handler = new QANLocalFileSchemeHandler();  // lives as long as the process
    return *handler;
}

QANLocalFileSchemeHandler::QANLocalFileSchemeHandler() { reloadAllowedPathsFromLodero(); }

void QANLocalFileSchemeHandler::registerScheme() {
    static const bool registered = [] {
        QWebEngineUrlScheme scheme(kScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        // Secure, so https pages may show its files; no LocalScheme flag, which would keep
        // exactly those pages away from it.
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    (void)registered;
}

std::vector<std::string> QANLocalFileSchemeHandler::defaultAllowedPaths() {
    namespace paths = qan::paths;
    return {(paths::applicationSupport("com.velmora.qanmac") / "qanShared").string(),
            (paths::applicationSupport("com.velmora.qanmac.wine.engine") / "wine/windata").string(),
            (paths::applicationSupport("com.velmora.qanmac.wine.engine") / "appsdata").string()};
}

void QANLocalFileSchemeHandler::setAllowedPaths(const std::vector<std::string>& paths) {
    currentAllowedPaths_.clear();
    for (const auto& path : paths) {
        if (auto folder = canonicalForm(path)) currentAllowedPaths_.insert(folder->string());
    }
    if (currentAllowedPaths_.empty()) {
        KESTROM_WEB_WARN(kTag, "路径白名单为空，所有 qanlocal:// 请求将被拒绝");
        return;
    }
    std::string list;
    for (const auto& path : currentAllowedPaths_) list += (list.empty() ? "" : ", ") + path;
    KESTROM_WEB_INFO(kTag, "设置允许访问的路径白名单: %@", list.c_str());
}

void QANLocalFileSchemeHandler::reloadAllowedPathsFromLodero() {
    const auto defaults = defaultAllowedPaths();
    std::vector<std::string> paths = defaults;
    auto& config = QANMacLoderoConfig::sharedInstance();
    if (config.hasInit()) {
        const auto value = config.arrayValueWithKey(kWhiteListKey, nlohmann::json(defaults));
        paths.clear();
        if (value && value->is_array()) {
            for (const auto& item : *value)
                if (item.is_string()) paths.push_back(item.get<std::string>());
        }
    }
    KESTROM_WEB_INFO(kTag, "从 LoderoConfig 加载路径白名单: %zu 项", paths.size());
    setAllowedPaths(paths);
}

bool QANLocalFileSchemeHandler::isPathAllowed(const std::string& path) const {
    const auto resolved = canonicalForm(path);
    if (!resolved) return false;
    for (const auto& folder : currentAllowedPaths_) {
        // A white-listed folder may itself have become a link since it was set.
        const auto current = canonicalForm(folder);
        if (current && isInside(resolved->string(), current->string())) return true;
    }
    return false;
}

bool QANLocalFileSchemeHandler::isTrustedInitiator(const QUrl& initiator) {
    // In product web views a file page is always a local offline page: the views load file
    // URLs only from the offline folder, and the engine keeps web pages from opening them.
    if (initiator.scheme() == QLatin1String("file")) return true;
    return QANWebViewDomainManager::isTrustedOrigin(initiator);
}

QANLocalFileSchemeHandler::Refusal QANLocalFileSchemeHandler::resolve(
    const QUrl& url, std::string* canonicalPath) const {
    const std::string text = url.toString(QUrl::FullyEncoded).toStdString();
    if (asciiLower(text).rfind(kPrefix, 0) != 0) return Refusal::InvalidUrl;
    std::string rest = text.substr(std::string(kPrefix).size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::string decoded =
        QUrl::fromPercentEncoding(QByteArray::fromStdString(rest)).toStdString();
    if (decoded.empty()) return Refusal::InvalidUrl;
    const std::string path =
        decoded[0] == '/' ? decoded : (qan::paths::dataHome() / decoded).string();
    const auto resolved = canonicalForm(path);
    if (!resolved) return Refusal::InvalidUrl;
    if (!isPathAllowed(resolved->string())) return Refusal::NotAllowed;
    std::error_code ec;
    if (!fs::is_regular_file(*resolved, ec)) return Refusal::NotFound;
    *canonicalPath = resolved->string();
    return Refusal::None;
}

void QANLocalFileSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    const QByteArray urlText = url.toString().toUtf8();
    KESTROM_WEB_INFO(kTag, "拦截到URL请求: %@", urlText.constData());
    std::string path;
    Refusal refusal =
        isTrustedInitiator(job->initiator()) ? resolve(url, &path) : Refusal::UntrustedInitiator;
    auto file = std::make_unique<QFile>(QString::fromStdString(path));
    if (refusal == Refusal::None) {
        // Read what was checked: the opened file must still be the canonical path.
        const bool opened = file->open(QIODevice::ReadOnly);
        std::error_code ec;
        const fs::path opened_path =
            opened ? fs::read_symlink("/proc/self/fd/" + std::to_string(file->handle()), ec)
                   : fs::path();
        if (!opened || ec || opened_path != path) refusal = Refusal::Unreadable;
    }
    if (refusal != Refusal::None) {
        KESTROM_WEB_WARN(kTag, "拒绝 qanlocal 请求: %@ (%@)", urlText.constData(),
                         refusalText(refusal));
        job->fail(jobError(refusal));
        return;
    }
    const std::string mime = mimeTypeForPath(path);
    KESTROM_WEB_INFO(kTag, "成功加载文件: %@, 大小: %lld bytes, MIME: %@", path.c_str(),
                     static_cast<long long>(file->size()), mime.c_str());
    QFile* device = file.release();
    connect(job, &QObject::destroyed, device, &QObject::deleteLater);
    job->reply(QByteArray::fromStdString(mime), device);
}

std::string QANLocalFileSchemeHandler::mimeTypeForPath(const std::string& path) {
    static const std::map<std::string, std::string> types = {
        {"avi", "video/x-msvideo"},
        {"bmp", "image/bmp"},
        {"css", "text/css;charset=utf-8"},
        {"gif", "image/gif"},
        {"html", "text/html;charset=utf-8"},
        {"ico", "image/x-icon"},
        {"jpeg", "image/jpeg"},
        {"jpg", "image/jpeg"},
        {"js", "application/javascript;charset=utf-8"},
        {"json", "application/json;charset=utf-8"},
        {"m4a", "audio/mp4"},
        {"mov", "video/quicktime"},
        {"mp3", "audio/mpeg"},
        {"mp4", "video/mp4"},
        {"ogg", "audio/ogg"},
        {"png", "image/png"},
        {"svg", "image/svg+xml"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"txt", "text/plain;charset=utf-8"},
        {"wav", "audio/wav"},
        {"webm", "video/webm"},
        {"webp", "image/webp"},
    };
    const std::string extension = asciiLower(fs::path(path).extension().string());
    auto found = extension.empty() ? types.end() : types.find(extension.substr(1));
    return found == types.end() ? "application/octet-stream" : found->second;
}

std::optional<std::string> QANLocalFileSchemeHandler::urlStringFromLocalPath(
    const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::string normal = fs::path(expandTilde(path)).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return std::string(kPrefix) +
           QUrl::toPercentEncoding(QString::fromStdString(normal), "/").toStdString();
}

std::optional<std::string> QANLocalFileSchemeHandler::urlStringFromPath(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const std::string trimmed = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    const QUrl url(QString::fromStdString(trimmed));
    const std::string scheme = asciiLower(url.scheme().toStdString());
    static const std::set<std::string> webSchemes = {"http", "https", "ftp",  "ftps",    "ws",
                                                     "wss",  "data",  "blob", "qanlocal"};
    if (webSchemes.count(scheme)) return trimmed;
    if (scheme == "file" && !url.path().isEmpty())
        return urlStringFromLocalPath(url.toLocalFile().toStdString());
    for (const char* start : {"/", "~", "./", "../"}) {
        if (trimmed.rfind(start, 0) != 0) continue;
        std::string path = expandTilde(trimmed);
        if (path[0] != '/') path = (fs::current_path() / path).string();
        return urlStringFromLocalPath(path);
    }
    std::error_code ec;
    if (fs::exists(trimmed, ec)) return urlStringFromLocalPath(fs::absolute(trimmed, ec).string());
    KESTROM_WEB_WARN(kTag, "无法识别的路径或URL格式: %@", trimmed.c_str());
    return trimmed;
}

std::string QANLocalFileSchemeHandler::injectOfflineJSFiles(const std::string& html) {
    if (html.empty()) return html;
    const auto folder = QANOfflinePkgManager::getOfflineFileDir();
    if (!folder) {
        KESTROM_WEB_ERROR(kTag, "[Inject] Failed to get offline file dir");
        return html;
    }
    std::string block;
    for (const char* script : {"lib/qan-jsbridge-latest.js", "lib/universal-report-latest.js"}) {
        const fs::path file = fs::path(*folder) / script;
        const auto text = readText(file);
        if (!text) {
            KESTROM_WEB_WARN(kTag, "[Inject] Failed to read JS file: %@", file.c_str());
            continue;
        }
        if (text->empty()) continue;
        block += "<script>" + *text + "</script>\n";
        KESTROM_WEB_INFO(kTag, "[Inject] Successfully injected JS: %@", file.c_str());
    }
    if (block.empty()) return html;
    std::string result = html;
    if (const auto head = findNoCase(html, "<head>"); head != std::string::npos) {
        result.insert(head + 6, "\n" + block);
        KESTROM_WEB_INFO(kTag, "[Inject] Injected scripts after <head> tag");
    } else if (const auto open = findNoCase(html, "<html"); open != std::string::npos) {
        const auto close = html.find('>', open);
        if (close == std::string::npos) return html;
        result.insert(close + 1, "\n<head>" + block + "</head>\n");
        KESTROM_WEB_INFO(kTag, "[Inject] Injected scripts with new <head> tag after <html>");
    } else {
        result.insert(0, block);
        KESTROM_WEB_INFO(kTag, "[Inject] Injected scripts at the beginning of document");
    }
    return result;
}
