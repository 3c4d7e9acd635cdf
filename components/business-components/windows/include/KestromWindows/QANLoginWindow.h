#pragma once
// The small rounded window that shows the store's web login page.
//
//   QANLoginWindow window;          // takes its page from LoginWebViewCache::sharedManager()
//   window.windowWillShow();        // lays the cached page and the drag strip in
//   window.show();
//
// The window is frameless with a light look whatever the desktop's; its own close button
// sits in the top-left corner and a transparent strip along the top moves it. GUI thread only.

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "KestromWindows/LoginWebViewCache.h"

class QAbstractButton;

class QANLoginWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kContentWidth = 528;
    static constexpr int kContentHeight = 424;
    static constexpr int kCornerRadius = 16;
    static constexpr int kCloseButtonInset = 16;
    static constexpr int kCloseButtonSize = 12;
    static constexpr int kDragStripHeight = 32;

    explicit QANLoginWindow(LoginWebViewCache& cache = LoginWebViewCache::sharedManager());
    ~QANLoginWindow() override;

    QANWKWebView* webView() const { return webView_; }
    QWidget* dragView() const { return dragView_; }
    QAbstractButton* closeButton() const { return closeButton_; }

    void setupWindow();
    void setupUI();
    void removeUI();
    void windowWillShow();
    // While logged out, reloads the page so that the next opening starts afresh.
    void windowWillClose();
    // Takes the page out; after a login, also drops the cached page and its session data.
    void windowDidClose();
    QUrl defalutWebViewUrl() const;

  signals:
    // Before the window closes, whoever closes it.
    void willClose();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutChildren();

    LoginWebViewCache& cache_;
    QPointer<QANWKWebView> webView_;
    QPointer<QWidget> dragView_;
    QAbstractButton* closeButton_ = nullptr;
};
