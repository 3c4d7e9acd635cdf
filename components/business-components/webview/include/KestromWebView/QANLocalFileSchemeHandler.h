#pragma once
// The "qanlocal" scheme: store pages show local files (icons, screenshots, engine data) that a
// web page may not read through file URLs, but only files inside a white list of folders.
//
//   QANLocalFileSchemeHandler::registerScheme();        // before the QApplication exists
//   profile->installUrlSchemeHandler("qanlocal", &QANLocalFileSchemeHandler::sharedHandler());
//   auto url = QANLocalFileSchemeHandler::urlStringFromLocalPath("/data/a b.png");
//   // "qanlocal:///data/a%20b.png"
//
// URL forms: "qanlocal:///<absolute path>", or "qanlocal://<path>" relative to the user's data
// folder (Application Support). The path is percent-decoded and every symbolic link resolved
// before it is checked, so neither ".." nor a link leads out of a white-listed folder; a folder
// whose name merely begins like a white-listed one is outside it. Only requests started by a
// page of a trusted origin (QANWebViewDomainManager::isTrustedOrigin) or by a local offline
// page are served. Files are streamed from disk, never read whole.
//
// Refusals (QWebEngineUrlRequestJob errors; the design's codes in brackets): not a qanlocal URL
// UrlInvalid (-1000); outside the white list or an untrusted initiator RequestDenied (-1100
// "无权访问该路径"); missing or a folder UrlNotFound (-1100 "文件不存在"); unreadable
// RequestFailed (-3001). Main thread.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QANLocalFileSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

  public:
    enum class Refusal { None, InvalidUrl, NotAllowed, NotFound, Unreadable, UntrustedInitiator };

    static constexpr const char* kScheme = "qanlocal";
    static const char* scheme() { return kScheme; }
    static QANLocalFileSchemeHandler& sharedHandler();

    // Registers the scheme with the web engine; must run before the QApplication is made.
    // Programs linking the web view library get this from a start-up hook.
    static void registerScheme();

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // Replaces the white list by the canonical forms of the given folders; an empty list
    // refuses every request.
    void setAllowedPaths(const std::vector<std::string>& paths);
    // Remote configuration "qanlocal_path_white_list", or the default folders.
    void reloadAllowedPathsFromLodero();
    std::set<std::string> allowedPaths() const { return currentAllowedPaths_; }
    // The default folders: the store's "qanShared" and the Windows engine's "wine/windata"
    // and "appsdata" in Application Support.
    static std::vector<std::string> defaultAllowedPaths();

    // The canonical path of a file the URL may be served from, or the refusal.
    Refusal resolve(const QUrl& url, std::string* canonicalPath) const;
    bool isPathAllowed(const std::string& path) const;
    static bool isTrustedInitiator(const QUrl& initiator);

    static std::string mimeTypeForPath(const std::string& path);
    // "qanlocal://" + the normalized absolute path, percent-escaped; none for an empty path.
    static std::optional<std::string> urlStringFromLocalPath(const std::string& path);
    // Web URLs (http, https, ftp, ftps, ws, wss, data, blob, qanlocal) unchanged; file URLs,
    // paths starting "/", "~", "./", "../" and names of existing files as qanlocal URLs;
    // anything else unchanged. None for empty text.
    static std::optional<std::string> urlStringFromPath(const std::string& text);
    // The HTML with the offline package's bridge and report scripts put in after <head>.
    static std::string injectOfflineJSFiles(const std::string& html);

  private:
    QANLocalFileSchemeHandler();

    std::set<std::string> currentAllowedPaths_;
};
