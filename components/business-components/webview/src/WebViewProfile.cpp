#include "WebViewProfile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "KestromWebView/QANLocalFileSchemeHandler.h"
#include "WebViewLog.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/paths/paths.h"

namespace kestrom::webview {

namespace {

constexpr const char* kTag = "QANWKWebView";

std::string programId() {
    std::string id = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    if (id.empty()) id = QCoreApplication::applicationName().toStdString();
    return id.empty() ? "com.velmora.qanmac" : id;
}

}  // namespace

QWebEngineProfile* sharedProfile() {
    static QPointer<QWebEngineProfile> profile;
    if (profile) return profile;
    const std::string id = programId();
    profile =
        new QWebEngineProfile(QString::fromStdString("qan-" + id), QCoreApplication::instance());
    profile->setPersistentStoragePath(
        QString::fromStdString((qan::paths::applicationSupport(id) / "WebEngine").string()));
    profile->setCachePath(QString::fromStdString((qan::paths::caches(id) / "WebEngine").string()));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->setHttpUserAgent(profile->httpUserAgent() + QStringLiteral(" qan"));
    profile->installUrlSchemeHandler(QByteArray(QANLocalFileSchemeHandler::scheme()),
                                     &QANLocalFileSchemeHandler::sharedHandler());
    KESTROM_WEB_INFO(kTag, "成功注册自定义协议: %@", QANLocalFileSchemeHandler::scheme());
    QWebEngineSettings* settings = profile->settings();
    // No page may hand a URL to another program (xdg-open) through an unknown scheme.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    KESTROM_WEB_INFO(kTag, "[Config] configConfiguration completed, UA: %@",
                     profile->httpUserAgent().toUtf8().constData());
    return profile;
}

}  // namespace kestrom::webview
