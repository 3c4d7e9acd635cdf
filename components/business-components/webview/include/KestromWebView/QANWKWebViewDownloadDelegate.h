#pragma once
// The downloads a product web view's pages start (attachments, files the engine cannot show,
// links with a download attribute, blob URLs opened as windows). Every view owns one
// (QANWKWebView::downloadDelegate()).
//
//   view->downloadDelegate()->setRevealDownloadInFinder(true);   // show the file, no toast
//
// A download is taken at once into a hidden temporary file in the Downloads folder while a
// save panel (window-modal on the view's window, starting in Downloads with the page's name
// made safe by sanitizedDownloadFilename) asks where it goes. Only when the transfer is
// complete and a place was chosen does the file replace whatever lies there, in one rename;
// a failed or cancelled download, a cancelled panel, or a place whose file cannot be replaced
// leaves the old file as it was and removes the temporary one. A finished download shows the
// completion toast in the view's window (the application's window when the view has none),
// or the file in the file manager when revealDownloadInFinder is set.
//
// Failures are logged, never shown. The view's teardown cancels what is still running. GUI
// thread only.

#include <filesystem>
#include <map>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

class QANWKWebView;
class QFileDialog;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWidget;

class QANWKWebViewDownloadDelegate : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kSavePanelObjectName = "QANWKWebView.savePanel";

    explicit QANWKWebViewDownloadDelegate(QANWKWebView* webView);
    ~QANWKWebViewDownloadDelegate() override;

    bool revealDownloadInFinder() const { return revealDownloadInFinder_; }
    void setRevealDownloadInFinder(bool reveal) { revealDownloadInFinder_ = reveal; }

    // Adopts a download of this view's page: takes it into a temporary file and asks where it
    // goes. A null download is ignored.
    void attachDownload(QWebEngineDownloadRequest* download);
    // Stops every running download; their temporary files go, chosen places stay untouched.
    void cancelActiveDownloads();

    std::size_t activeDownloadCount() const { return downloads_.size(); }
    // The place chosen for a running download, if one was chosen yet.
    std::optional<std::filesystem::path> destinationOf(QWebEngineDownloadRequest* download) const;

    // Trimmed; slash, backslash, colon, question mark, percent, asterisk, vertical bar, double
    // quote, less-than and greater-than become "_"; empty, "." and ".." give "download".
    static QString sanitizedDownloadFilename(const QString& name);

  signals:
    // After the file is in place (`path`) or the download ended without one (`path` empty).
    void downloadEnded(const QString& path, bool succeeded);

  private:
    struct Running {
        std::filesystem::path temporary;
        std::optional<std::filesystem::path> destination;
        QPointer<QFileDialog> savePanel;
        bool transferred = false;
    };

    void presentSavePanel(QWebEngineDownloadRequest* download, const QString& suggestedName);
    void decideDestination(QWebEngineDownloadRequest* download, const QString& chosen);
    void onStateChanged(QWebEngineDownloadRequest* download);
    void finish(QWebEngineDownloadRequest* download);
    void fail(QWebEngineDownloadRequest* download);
    // Drops the download, closes its panel and removes its temporary file.
    void forget(QWebEngineDownloadRequest* download);
    QWidget* toastHost() const;

    QPointer<QANWKWebView> webView_;
    QWebEnginePage* page_ = nullptr;  // the key of this view's downloads in the profile
    bool revealDownloadInFinder_ = false;
    // The running downloads with their temporary file and chosen place.
    std::map<QWebEngineDownloadRequest*, Running> downloads_;
};
