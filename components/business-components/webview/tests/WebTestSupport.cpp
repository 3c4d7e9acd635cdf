#include "WebTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "KestromWebView/QANOfflinePkgManager.h"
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

std::filesystem::path backendWebData() { return QAN_BACKEND_WEB_DATA; }

nlohmann::json offlinePackage() {
    std::ifstream in(backendWebData() / "offline-package.json");
    return nlohmann::json::parse(in, nullptr, false);
}

std::filesystem::path emptyOfflineFolder() {
    const std::filesystem::path folder = *QANOfflinePkgManager::getOfflineFileDir();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

namespace {

qan_backend::testing::BackendProcess::Options backendOptions() {
    qan_backend::testing::BackendProcess::Options options;
    options.extraArguments = {"--script", (backendWebData() / "web-scripts.json").string()};
    return options;
}

}  // namespace

WebTestServer::WebTestServer() : backend_(backendOptions()) {}

bool WebTestServer::page(const std::string& path, const std::string& html, int status) {
    return backend_.script({{"path", path},
                            {"status", status},
                            {"bodyText", html},
                            {"contentType", "text/html; charset=utf-8"}});
}

QUrl WebTestServer::putFile(const std::string& name, const std::string& bytes) {
    return QUrl(QString::fromStdString(backend_.putFile(name, bytes)));
}

QUrl WebTestServer::url(const std::string& path) const {
    return QUrl(QString::fromStdString(backend_.baseUrl() + path));
}

QUrl WebTestServer::otherOriginUrl(const std::string& path) const {
    return QUrl(QStringLiteral("http://localhost:%1").arg(backend_.port()) +
                QString::fromStdString(path));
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
