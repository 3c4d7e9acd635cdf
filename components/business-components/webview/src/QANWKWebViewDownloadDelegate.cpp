#include "KestromWebView/QANWKWebViewDownloadDelegate.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QHash>
#include <QUuid>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "FileReplacement.h"
#include "KestromWebView/QANDownloadCompleteToastView.h"
#include "KestromWebView/QANFileViewer.h"
#include "KestromWebView/QANWKWebView.h"
#include "KestromWebView/QANWKWebViewUIDelegate.h"
#include "WebViewLog.h"
#include "qan/paths/paths.h"
#include "qan/ui/sheet.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "QANWKWebView";
constexpr const char* kProfileHooked = "qan.webview.downloadsHooked";
const QString kFallbackName = QStringLiteral("download");

// The delegate of each live view's page: the profile's downloads are handed to it.
QHash<QWebEnginePage*, QPointer<QANWKWebViewDownloadDelegate>>& delegatesByPage() {
    static QHash<QWebEnginePage*, QPointer<QANWKWebViewDownloadDelegate>> delegates;
    return delegates;
}

// Every download of the profile goes to the view whose page started it; others are refused.
void hookProfile(QWebEngineProfile* profile) {
    if (!profile || profile->property(kProfileHooked).toBool()) return;
    profile->setProperty(kProfileHooked, true);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) {
                         const auto found = delegatesByPage().value(download->page());
                         if (found) {
                             found->attachDownload(download);
                             return;
                         }
                         KESTROM_WEB_WARN(kTag, "[Download] no product view for URL: %@",
                                          download->url().toString().toUtf8().constData());
                         download->cancel();
                     });
}

QByteArray text(const QUrl& url) { return url.toString().toUtf8(); }

fs::path downloadsFolder() { return qan::paths::userDir(qan::paths::UserDir::Downloads); }

}  // namespace

QANWKWebViewDownloadDelegate::QANWKWebViewDownloadDelegate(QANWKWebView* webView)
    : QObject(webView), webView_(webView), page_(webView->page()) {
    delegatesByPage().insert(page_, this);
    hookProfile(page_->profile());
}

QANWKWebViewDownloadDelegate::~QANWKWebViewDownloadDelegate() {
    if (delegatesByPage().value(page_).data() == this) delegatesByPage().remove(page_);
    cancelActiveDownloads();
}

QString QANWKWebViewDownloadDelegate::sanitizedDownloadFilename(const QString& name) {
    QString cleaned = name.trimmed();
    if (cleaned.isEmpty()) return kFallbackName;
    static const QString kUnsafe = QStringLiteral("/\\:?%*|\"<>");
    for (QChar& c : cleaned) {
        if (kUnsafe.contains(c)) c = QLatin1Char('_');
    }
    if (cleaned == QLatin1String(".") || cleaned == QLatin1String("..")) return kFallbackName;
    return cleaned;
}

std::optional<fs::path> QANWKWebViewDownloadDelegate::destinationOf(
    QWebEngineDownloadRequest* download) const {
    const auto found = downloads_.find(download);
    if (found == downloads_.end()) return std::nullopt;
    return found->second.destination;
}

void QANWKWebViewDownloadDelegate::attachDownload(QWebEngineDownloadRequest* download) {
    if (!download) return;
    std::error_code ec;
    fs::path folder = downloadsFolder();
    fs::create_directories(folder, ec);
    if (ec) folder = qan::paths::tmp();
    const QString suggested = download->suggestedFileName().isEmpty()
                                  ? download->downloadFileName()
                                  : download->suggestedFileName();
    const QString hidden =
        QStringLiteral(".%1.qandownload").arg(QUuid::createUuid().toString(QUuid::Id128));
    downloads_[download].temporary = folder / hidden.toStdString();
    download->setDownloadDirectory(QString::fromStdString(folder.string()));
    download->setDownloadFileName(hidden);
    connect(download, &QWebEngineDownloadRequest::stateChanged, this,
            [this, download] { onStateChanged(download); });
    download->accept();
    // The panel waits until the engine's signal has returned.
    QMetaObject::invokeMethod(
        this, [this, download, suggested] { presentSavePanel(download, suggested); },
        Qt::QueuedConnection);
}

void QANWKWebViewDownloadDelegate::presentSavePanel(QWebEngineDownloadRequest* download,
                                                    const QString& suggestedName) {
    auto found = downloads_.find(download);
    if (found == downloads_.end()) return;
    const QString name = sanitizedDownloadFilename(suggestedName);
    KESTROM_WEB_INFO(kTag, "[Download] decideDestination, URL: %@, filename: %@",
                     text(download->url()).constData(), name.toUtf8().constData());
    QWidget* window = webView_ ? webView_->uiDelegate()->hostWindow() : nullptr;
    auto* panel = new QFileDialog(window);
    panel->setObjectName(QString::fromLatin1(kSavePanelObjectName));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    const fs::path folder = downloadsFolder();
    if (fs::is_directory(folder)) panel->setDirectory(QString::fromStdString(folder.string()));
    panel->selectFile(name);
    found->second.savePanel = panel;
    connect(panel, &QFileDialog::finished, this, [this, download, panel, name](int code) {
        const QStringList chosen = panel->selectedFiles();
        if (code != QDialog::Accepted || chosen.isEmpty()) {
            KESTROM_WEB_INFO(kTag, "[Download] user cancelled save panel, filename: %@",
                             name.toUtf8().constData());
            forget(download);
            download->cancel();
            emit downloadEnded({}, false);
            return;
        }
        decideDestination(download, chosen.front());
    });
    if (!window || !qan::ui::beginSheet(window, panel, {})) {
        panel->setWindowModality(Qt::ApplicationModal);
        panel->open();
    }
}

void QANWKWebViewDownloadDelegate::decideDestination(QWebEngineDownloadRequest* download,
                                                     const QString& chosen) {
    auto found = downloads_.find(download);
    if (found == downloads_.end()) return;
    const fs::path destination = chosen.toStdString();
    // A file there is replaced when the download is complete; something that cannot be
    // replaced ends the download now, before anything was touched.
    std::error_code ec;
    std::string problem;
    if (fs::is_directory(destination, ec))
        problem = "a folder is in its place";
    else if (::access(destination.parent_path().c_str(), W_OK) != 0)
        problem = std::string("its folder cannot be written: ") + std::strerror(errno);
    if (!problem.empty()) {
        KESTROM_WEB_ERROR(kTag, "[Download] failed to replace existing file: %@, error: %@",
                          destination.c_str(), problem.c_str());
        forget(download);
        download->cancel();
        emit downloadEnded({}, false);
        return;
    }
    found->second.destination = destination;
    found->second.savePanel = nullptr;
    KESTROM_WEB_INFO(kTag, "[Download] destination: %@", destination.c_str());
    if (found->second.transferred) finish(download);
}

void QANWKWebViewDownloadDelegate::onStateChanged(QWebEngineDownloadRequest* download) {
    auto found = downloads_.find(download);
    if (found == downloads_.end()) return;
    switch (download->state()) {
        case QWebEngineDownloadRequest::DownloadCompleted:
            found->second.transferred = true;
            if (found->second.destination) finish(download);
            return;
        case QWebEngineDownloadRequest::DownloadCancelled:
        case QWebEngineDownloadRequest::DownloadInterrupted:
            fail(download);
            return;
        case QWebEngineDownloadRequest::DownloadRequested:
        case QWebEngineDownloadRequest::DownloadInProgress:
            return;
    }
}

void QANWKWebViewDownloadDelegate::finish(QWebEngineDownloadRequest* download) {
    auto found = downloads_.find(download);
    if (found == downloads_.end() || !found->second.destination) return;
    const fs::path destination = *found->second.destination;
    const fs::path temporary = fs::path(download->downloadDirectory().toStdString()) /
                               download->downloadFileName().toStdString();
    std::string error;
    const bool placed = kestrom::webview::replaceFile(temporary, destination, error);
    forget(download);
    download->deleteLater();
    if (!placed) {
        KESTROM_WEB_ERROR(kTag, "[Download] failed, URL: %@, error: %@ (code: %ld)",
                          text(download->url()).constData(), error.c_str(), -1L);
        emit downloadEnded({}, false);
        return;
    }
    KESTROM_WEB_INFO(kTag, "[Download] finished, URL: %@, file: %@",
                     text(download->url()).constData(), destination.c_str());
    if (revealDownloadInFinder_) {
        QANFileViewer::activateFileViewerSelectingFile(destination.string());
    } else if (QWidget* host = toastHost()) {
        QANDownloadCompleteToastView::showInView(
            host, QUrl::fromLocalFile(QString::fromStdString(destination.string())));
    }
    emit downloadEnded(QString::fromStdString(destination.string()), true);
}

void QANWKWebViewDownloadDelegate::fail(QWebEngineDownloadRequest* download) {
    forget(download);
    if (download->state() == QWebEngineDownloadRequest::DownloadCancelled) {
        KESTROM_WEB_INFO(kTag, "[Download] cancelled, URL: %@", text(download->url()).constData());
    } else {
        KESTROM_WEB_ERROR(kTag, "[Download] failed, URL: %@, error: %@ (code: %ld)",
                          text(download->url()).constData(),
                          download->interruptReasonString().toUtf8().constData(),
                          static_cast<long>(download->interruptReason()));
    }
    download->deleteLater();
    emit downloadEnded({}, false);
}

void QANWKWebViewDownloadDelegate::forget(QWebEngineDownloadRequest* download) {
    auto found = downloads_.find(download);
    if (found == downloads_.end()) return;
    Running running = std::move(found->second);
    downloads_.erase(found);
    disconnect(download, nullptr, this, nullptr);
    if (running.savePanel) {
        disconnect(running.savePanel, nullptr, this, nullptr);
        running.savePanel->reject();
    }
    std::error_code ec;
    fs::remove(running.temporary, ec);
}

void QANWKWebViewDownloadDelegate::cancelActiveDownloads() {
    std::vector<QWebEngineDownloadRequest*> running;
    for (const auto& [download, state] : downloads_) running.push_back(download);
    for (QWebEngineDownloadRequest* download : running) {
        forget(download);
        download->cancel();
    }
}

QWidget* QANWKWebViewDownloadDelegate::toastHost() const {
    if (webView_) {
        if (QWidget* window = webView_->uiDelegate()->hostWindow()) return window;
    }
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->isWindow() && !qobject_cast<QDialog*>(top)) return top;
    }
    return nullptr;
}
