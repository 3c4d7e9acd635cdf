#pragma once
// What the web view tests share: one private folder root for the whole test binary (the web
// profile is per process and lives in it), loopback pages from a Boost.Beast server, and
// waits on pages with deadlines.
//
//   WebTestServer server;                                      // http://127.0.0.1:<port>
//   server.page("/bridge", kBridgePage);
//   auto view = makeView("bridge");                            // white-lists 127.0.0.1
//   ASSERT_TRUE(loadAndWait(*view, server.url("/bridge")));
//   auto answers = evalUntil(*view, "window.answers.length >= 1 && window.answers");

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>
#include <QUrl>
#include <QVariant>

#include "CorvexTesting/FakeBackend.h"
#include "KestromWebView/QANWKWebView.h"

inline constexpr int kPageLimitMs = 60000;

// The binary's private root (HOME, XDG_* inside it), made before the first web view.
const std::filesystem::path& webTestRoot();

// Trusts http://127.0.0.1:<port> of `server` as the stand-in backend and white-lists
// 127.0.0.1; undone by resetWebSettings().
void trustLoopback(const std::string& hostPort);
void resetWebSettings();

class WebTestServer {
  public:
    WebTestServer();
    void page(const std::string& path, const std::string& html, int status = 200);
    void file(const std::string& path, const std::string& body, const std::string& type);
    QUrl url(const std::string& path) const;
    // The same server under another origin (a host that is not white-listed).
    QUrl otherOriginUrl(const std::string& path) const;
    std::string hostPort() const { return backend_->hostPort(); }
    corvex::testing::FakeBackend& backend() { return *backend_; }
    void stop() { backend_.reset(); }

  private:
    std::unique_ptr<corvex::testing::FakeBackend> backend_;
    uint16_t port_ = 0;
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
