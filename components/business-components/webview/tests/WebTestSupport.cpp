#include "WebTestSupport.h"

#include <chrono>
#include <cstdlib>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "KestromWebView/QANWebViewDomainManager.h"
#include "KestromWebView/QANWebViewSettings.h"
#include "QANMacLog/QANMacLog.h"
#include "qan/testsupport/test_root.h"

namespace {

// Made while the binary loads, so the web profile (made with the first view) lands inside it.
qan::testsupport::TestRoot& root() {
    static qan::testsupport::TestRoot testRoot;
    return testRoot;
}
const bool kRootReady = [] {
    root();
    // Warnings and errors of the code under test on standard output, nothing on disk.
    QANMacLog::setupIsRelease(false, "kestrom_webview_tests", "", QANMacLogLevelWarn, true);
    return true;
}();

}  // namespace

const std::filesystem::path& webTestRoot() { return root().path(); }

void trustLoopback(const std::string& hostPort) {
    QANWebViewSettings settings = QANWebViewSettings::defaults();
    settings.loopbackHost = hostPort;
    settings.defaultDomain = "127.0.0.1";
    QANWebViewSettings::install(settings);
    QANWebViewDomainManager::setWhiteListProvider(
        [] { return std::vector<std::string>{"127.0.0.1"}; });
}

void resetWebSettings() {
    QANWebViewSettings::install(QANWebViewSettings::defaults());
    QANWebViewDomainManager::setWhiteListProvider({});
}

WebTestServer::WebTestServer() : backend_(std::make_unique<corvex::testing::FakeBackend>()) {
    port_ = backend_->port();
}

void WebTestServer::page(const std::string& path, const std::string& html, int status) {
    backend_->setReply(path, {.status = status,
                              .headers = {{"Content-Type", "text/html; charset=utf-8"},
                                          {"Cache-Control", "no-store"}},
                              .body = html});
}

void WebTestServer::file(const std::string& path, const std::string& body,
                         const std::string& type) {
    backend_->setReply(path, {.status = 200, .headers = {{"Content-Type", type}}, .body = body});
}

QUrl WebTestServer::url(const std::string& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_) + QString::fromStdString(path));
}

QUrl WebTestServer::otherOriginUrl(const std::string& path) const {
    return QUrl(QStringLiteral("http://localhost:%1").arg(port_) + QString::fromStdString(path));
}

std::unique_ptr<QANWKWebView> makeView(const std::string& windowId) {
    auto view =
        std::make_unique<QANWKWebView>(QANWKWebViewConfig::initWithProcess("appstore", windowId));
    view->resize(800, 600);
    return view;
}

bool waitForLoad(QANWKWebView& view, const std::function<void()>& start) {
    QSignalSpy loads(&view, &QANWKWebView::pageLoadFinished);
    start();
    return loads.count() > 0 || loads.wait(kPageLimitMs);
}

bool loadAndWait(QANWKWebView& view, const QUrl& url) {
    return waitForLoad(view, [&] { view.loadRequest(url, "test"); });
}

QVariant eval(QANWKWebView& view, const QString& script) {
    QVariant result;
    bool done = false;
    QEventLoop loop;
    view.page()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& value) {
        result = value;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(kPageLimitMs, &loop, &QEventLoop::quit);
    if (!done) loop.exec();
    return result;
}

QVariant evalUntil(QANWKWebView& view, const QString& script, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        QVariant value = eval(view, script);
        const bool truthy = value.isValid() && !value.isNull() &&
                            !(value.typeId() == QMetaType::Bool && !value.toBool());
        if (truthy) return value;
        spin(20);
    }
    return {};
}

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
