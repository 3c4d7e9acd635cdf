#pragma once
// Stands in for the desktop's handler of a URL scheme while it lives: every URL the code under
// test opens with QDesktopServices under that scheme is recorded instead of opened.
//
//   UrlRecorder browser(QStringLiteral("https"));
//   ...
//   EXPECT_EQ(browser.urls().front(), QUrl("https://example.com/"));

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class UrlRecorder : public QObject {
    Q_OBJECT

  public:
    explicit UrlRecorder(QString scheme) : scheme_(std::move(scheme)) {
        QDesktopServices::setUrlHandler(scheme_, this, "record");
    }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(scheme_); }

    const QList<QUrl>& urls() const { return urls_; }

  public slots:
    void record(const QUrl& url) { urls_.push_back(url); }

  private:
    QString scheme_;
    QList<QUrl> urls_;
};
