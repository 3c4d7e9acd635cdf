#pragma once
// What the web view tests share: one private folder root for the whole test binary (the web
// profile is per process and lives in it), pages from a real qan-backend on loopback (its
// bridge test pages and signed offline package, kestrom's build puts them in web-data), and
// waits on pages with deadlines.
//
//   WebTestServer server;                                      // http://127.0.0.1:<port>
//   server.page("/extra", "<!doctype html>...", 404);          // scripted page
//   auto view = makeView("bridge");
//   trustLoopback(server.hostPort());                          // white-lists 127.0.0.1
//   ASSERT_TRUE(loadAndWait(*view, server.url("/web/bridge.html")));
//   auto answers = evalUntil(*view, "window.answers.length >= 1 && window.answers");

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>
#include <QUrl>
#include <QVariant>
#include <nlohmann/json.hpp>

#include "KestromWebView/QANWKWebView.h"
#include "qan_backend/testing/backend_process.h"

inline constexpr int kPageLimitMs = 60000;

// The binary's private root (HOME, XDG_* inside it), made before the first web view.
const std::filesystem::path& webTestRoot();

// Trusts http://127.0.0.1:<port> of `server` as the stand-in backend and white-lists
// 127.0.0.1; undone by resetWebSettings().
void trustLoopback(const std::string& hostPort);
void resetWebSettings();

// The build's web data of qan-backend: web-scripts.json, offline.zip, offline.zip.sig,
// offline-package.json.
std::filesystem::path backendWebData();
nlohmann::json offlinePackage();  // offline-package.json

// The offline folder of the test root, emptied.
std::filesystem::path emptyOfflineFolder();

class WebTestServer {
  public:
    WebTestServer();
    bool started() const { return backend_.started(); }
    std::string error() const { return backend_.error() + "\n" + backend_.output(); }
    // Serves `html` at `path` from now on (the newest script of a path wins).
    bool page(const std::string& path, const std::string& html, int status = 200);
    // Serves `bytes` at /files/<name>; the URL.
    QUrl putFile(const std::string& name, const std::string& bytes);
    QUrl url(const std::string& path) const;
    // The same server under another origin (a host that is not white-listed).
    QUrl otherOriginUrl(const std::string& path) const;
    std::string hostPort() const { return backend_.hostPort(); }
    void stop() { backend_.stop(); }

  private:
    qan_backend::testing::BackendProcess backend_;
};

std::unique_ptr<QANWKWebView> makeView(const std::string& windowId);
// Loads through loadRequest and waits for the main frame to finish; false on the deadline.
bool loadAndWait(QANWKWebView& view, const QUrl& url);
// Waits until a page-side load of `view` finishes (after a click, a retry ...).
bool waitForLoad(QANWKWebView& view, const std::function<void()>& start);
// The value of `script` in the page's main world.
QVariant eval(QANWKWebView& view, const QString& script);
// Evaluates until the value is truthy; the last value, or an invalid QVariant on the deadline.
QVariant evalUntil(QANWKWebView& view, const QString& script, int limitMs = 20000);
// Runs the event loop for `ms` milliseconds (for checks that something does NOT happen).
void spin(int ms);
