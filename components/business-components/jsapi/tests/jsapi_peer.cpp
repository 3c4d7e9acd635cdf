// Another program of the product for the cross-process page-module tests: product web views
// registered under window ids whose pages listen to broadcasts and login changes, driven by
// lines on standard input; every answer their pages would get is printed as one line
// "answer <window id> <callback script>".
//
//   listen <window id> ...    views with broadcast and login listeners; prints "listening"
//   login <open id>           logs in through the product's login service; "logged-in"
//   broadcast <id> <json>     the first view's page broadcasts to window <id>; "sent"
//   quit
//
// The environment (HOME, the session bus) comes from the test, so both processes share the
// product's public store and the bus.

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QSocketNotifier>

#include "KestromWebView/QANJSAPIManager.h"
#include "KestromWebView/QANWKWebView.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacTessel/QANMacTessel.h"

namespace {

// A view whose page is this program's standard output.
class PrintingView : public QANWKWebView {
  public:
    using QANWKWebView::QANWKWebView;
    void evaluateJavaScript(const std::string& script) override {
        std::cout << "answer " << config().windowId << " " << script << std::endl;
    }
};

std::vector<std::unique_ptr<PrintingView>> views;

void handle(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    auto& manager = QANJSAPIManager::sharedManager();
    if (command == "listen") {
        std::string windowId;
        while (words >> windowId) {
            auto view = std::make_unique<PrintingView>(
                QANWKWebViewConfig::initWithProcess("appstore", windowId));
            manager.handleJSAPICall("window", "AddBroadcastListener", nlohmann::json::array(),
                                    "broadcast", view.get());
            manager.handleJSAPICall("cloginManager", "AddQanClientLoginListener",
                                    nlohmann::json::array(), "login", view.get());
            views.push_back(std::move(view));
        }
        std::cout << "listening" << std::endl;
    } else if (command == "login") {
        std::string openId;
        words >> openId;
        QANMacLogin::sharedInstance().onLoginSuccWithLoginInfo(
            nlohmann::json{{"openId", openId},
                           {"accessToken", "AT"},
                           {"refreshToken", "RT"},
                           {"loginType", "KC"}});
        std::cout << "logged-in" << std::endl;
    } else if (command == "broadcast" && !views.empty()) {
        std::string target, data;
        words >> target;
        std::getline(words, data);
        manager.handleJSAPICall("window", "Broadcast", nlohmann::json::array({target, data}),
                                "send", views.front().get());
        std::cout << "sent" << std::endl;
    } else if (command == "quit") {
        views.clear();
        QCoreApplication::quit();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QANMacLog::setupIsRelease(false, "jsapi_peer", "", QANMacLogLevelWarn, false);
    QANMacTessel::setupIsRelease(false, "", "");
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            handle(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    });
    std::cout << "started" << std::endl;
    const int status = app.exec();
    views.clear();
    return status;
}
