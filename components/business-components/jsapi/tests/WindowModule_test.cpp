// Module "window" called by a page of qan-backend: its own window, other web windows by id,
// broadcasts within the process and the store's new-download event.

#include <algorithm>
#include <filesystem>
#include <map>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "KestromJSAPI/QANScreenGeometry.h"
#include "KestromJSAPI/QANWebWindowController.h"
#include "KestromJSAPI/QANWindowModule.h"
#include "KestromWebView/QANJSAPIManager.h"
#include "KestromWebView/QANOfflinePkgManager.h"
#include "KestromWebView/QANWebViewManager.h"
#include "PageModuleTest.h"
#include "qan/notify/notification_center.h"
#include "qan/ui/testing/harness.h"

namespace {

using nlohmann::json;

QRectF designFrame(QWidget* window) { return QANScreenGeometry::toDesign(window->frameGeometry()); }

class ScrollRecorder : public QANWKWebViewDelegate {
  public:
    void webViewDidScroll(QANWKWebView*, double position) override {
        positions.push_back(position);
    }
    std::vector<double> positions;
};

class WindowModule : public PageModuleTest {};

TEST_F(WindowModule, TheStoreExtendsTheModuleThePageSeesOnce) {
    QANJSAPIManager::extendModuleClass<QANWindowModule>([](auto& methods) {
        methods.add("StoreOnly", [](QANWindowModule& m, const json&, const std::string& id) {
            m.sendCallback(id, "store");
        });
    });
    auto view = openBridgeView("extended");
    ASSERT_TRUE(view);
    EXPECT_EQ(call("window.StoreOnly", json::array(), "s", view.get()).result, "store");
    const json list = call("window.GetApiList", json::array(), "l", view.get()).json();
    ASSERT_TRUE(list.is_array());
    std::map<std::string, json> modules;
    for (const auto& entry : list) modules[entry["module_name"]] = entry.value("apis", json());
    for (const char* name : {"application", "basicInfo", "clientInfo", "cloginManager", "directory",
                             "file", "systemFeedback", "ui", "window"})
        EXPECT_TRUE(modules.count(name)) << name;
    const auto& window = modules["window"];
    for (const char* method : {"GetWebWindowId", "Broadcast", "WebCallErrorPage", "StoreOnly"})
        EXPECT_NE(std::find(window.begin(), window.end(), method), window.end()) << method;
    EXPECT_EQ(call("window.GetWebWindowId", json::array(), "id", view.get()).result, "extended");
}

TEST_F(WindowModule, MoveAndResizeUseTheDesignCoordinates) {
    QWidget* window = view_->window();
    window->setGeometry(QANScreenGeometry::fromDesign(QRectF(0, 0, 800, 600)));
    qan::ui::testing::processEvents();

    const PageAnswer moved = call("window.Move", {100, 800}, "m");
    EXPECT_TRUE(moved.received);
    EXPECT_EQ(moved.code, 0);
    EXPECT_EQ(designFrame(window), QRectF(100, 200, 800, 600)) << "frame origin (100, 200)";
    EXPECT_EQ(call("window.GetAppMainWindowGeometry", json::array(), "g").json(),
              (json{{"x", 100}, {"y", 800}, {"w", 800}, {"h", 600}}));

    window->setGeometry(QANScreenGeometry::fromDesign(QRectF(0, 0, 800, 600)));
    EXPECT_EQ(call("window.Resize", {400, 300}, "r").code, 0);
    EXPECT_EQ(designFrame(window), QRectF(200, 150, 400, 300));

    // Missing numbers answer -10024 each and count as 0.
    post("window.Move", json::array(), "m0");
    const auto answers = answersFor("m0", 3);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].code, -10024);
    EXPECT_EQ(answers[1].code, -10024);
    EXPECT_EQ(answers[2].code, 0);
    EXPECT_EQ(designFrame(window).topLeft(), QPointF(0, -300));
}

TEST_F(WindowModule, OtherWebWindowsByTheirIds) {
    auto other = openBridgeView("other-window");
    ASSERT_TRUE(other);
    other->window()->setGeometry(QANScreenGeometry::fromDesign(QRectF(300, 100, 640, 480)));
    qan::ui::testing::processEvents();

    EXPECT_EQ(call("window.IsWebViewExits", {"other-window"}, "e1").json(), (json{{"exist", 1}}));
    EXPECT_EQ(call("window.IsWebViewExits", {"no-such"}, "e2").json(), (json{{"exist", 0}}));
    post("window.IsWebViewExits", json::array(), "e3");
    const auto missing = answersFor("e3", 2);
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].code, -10024);
    EXPECT_EQ(missing[1].json(), (json{{"exist", 0}}));

    EXPECT_EQ(call("window.Geometry", {"other-window"}, "g").json(),
              (json{{"x", 300}, {"y", 580}, {"w", 640}, {"h", 480}}));
    // An unknown id answers the caller's own window.
    EXPECT_EQ(call("window.Geometry", {"no-such"}, "g2").json(),
              call("window.GetAppMainWindowGeometry", json::array(), "g3").json());

    ScrollRecorder scrolls;
    other->setDelegate(&scrolls);
    post("window.NotifyWebScrollPosition", {"other-window", 420.5}, "s1");
    post("window.NotifyWebScrollPosition", {"other-window"}, "s2");  // the position fails: 0
    answersFor("s2", 1);
    EXPECT_EQ(scrolls.positions, (std::vector<double>{420.5, 0}));
    other->setDelegate(nullptr);

    QPointer<QWidget> otherWindow(other->window());
    post("window.CloseWebview", {"other-window"}, "c");
    answersAfter("c", 100);
    EXPECT_FALSE(otherWindow->isVisible());
    EXPECT_EQ(QANWebViewManager::sharedManager().webViewForWindowId("other-window"), nullptr);
}

TEST_F(WindowModule, OpenWebviewOpensOnceAndBringsTheOpenOneForward) {
    const std::string id = "opened-" + std::to_string(::getpid());
    const json request = {{"url", server_.url("/web/bridge.html?first").toString().toStdString()},
                          {"win_id", id},
                          {"process", "spoofed"},
                          {"width", 500},
                          {"height", 400},
                          {"show_position", 1},
                          {"source_entry", "banner"}};
    post("window.OpenWebview", {request.dump()}, "o1");
    QANWKWebView* opened = nullptr;
    for (int i = 0; i < 200 && !opened; ++i) {
        spin(20);
        opened = QANWebViewManager::sharedManager().webViewForWindowId(id);
    }
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->config().processName, "appstore") << "the caller's process, never the page's";
    EXPECT_EQ(opened->traceInfo().sourceEntry, "banner");
    EXPECT_TRUE(opened->window()->isVisible());
    EXPECT_EQ(opened->window()->size(), QSize(500, 400));
    ASSERT_TRUE(waitForLoad(*opened, [] {}));
    EXPECT_TRUE(opened->wkWebView()->url().toString().endsWith(QLatin1String("?first")));

    json again = request;
    again["url"] = server_.url("/web/bridge.html?second").toString().toStdString();
    post("window.OpenWebview", {again.dump()}, "o2");
    spin(500);
    EXPECT_EQ(QANWebViewManager::sharedManager().webViewForWindowId(id), opened);
    EXPECT_TRUE(opened->wkWebView()->url().toString().endsWith(QLatin1String("?first")));
    EXPECT_TRUE(answersFor("o1", 0, nullptr, 0).empty()) << "no answer on success";

    // An unreadable request is answered -10024 and opens nothing.
    const auto before = QApplication::topLevelWidgets().size();
    post("window.OpenWebview", {"not json"}, "o3");
    EXPECT_EQ(answersFor("o3").front().code, -10024);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    opened->window()->close();
}

TEST_F(WindowModule, TheCallersWindowItself) {
    QWidget* window = view_->window();
    EXPECT_EQ(call("window.IsMaximize", json::array(), "x1").result, "0");
    post("window.Hide", json::array(), "h");
    spin(100);
    EXPECT_FALSE(window->isVisible());
    post("window.ShowTop", json::array(), "t");
    spin(100);
    EXPECT_TRUE(window->isVisible());
    post("window.minimize", json::array(), "mi");
    spin(100);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(answersFor("h", 0, nullptr, 0).empty()) << "these methods send no answer";
}

TEST_F(WindowModule, UpdateLastRequestUrlAndRefresh) {
    const QUrl kept = server_.url("/web/bridge.html?kept");
    post("window.UpdateLastRequestUrl", {kept.toString().toStdString()}, "u1");
    answersAfter("u1", 100);
    EXPECT_EQ(view_->lastRequestUrl(), kept);
    for (const char* ignored : {"file:///tmp/a.html", "https://www.velmora.com/errorPage.html"}) {
        post("window.UpdateLastRequestUrl", {ignored}, "u2");
        answersAfter("u2", 100);
        EXPECT_EQ(view_->lastRequestUrl(), kept) << ignored;
    }
    ASSERT_TRUE(waitForLoad(*view_, [&] { post("window.RefreshPage", json::array(), "r"); }));
    EXPECT_EQ(view_->wkWebView()->url(), kept);
    EXPECT_EQ(view_->lastSource(), "retry");
}

TEST_F(WindowModule, BroadcastsReachTheNamedWindowsListenersOnly) {
    auto w2 = openBridgeView("broadcast-w2");
    auto w3 = openBridgeView("broadcast-w3");
    ASSERT_TRUE(w2 && w3);
    for (QANWKWebView* view : {w2.get(), w3.get(), view_.get()}) {
        post("window.AddBroadcastListener", json::array(), "b1", view);
        post("window.AddBroadcastListener", json::array(), "b2", view);
    }
    post("window.Broadcast", {"broadcast-w2", {{"k", 1}}}, "send");
    post("window.Broadcast", {"", {{"nobody", true}}}, "send");
    post("window.Broadcast", {"broadcast-w2", R"({"k":2})"}, "send");
    const auto got = answersFor("b1", 2, w2.get());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].json(), (json{{"k", 1}, {"win_id", "broadcast-w2"}}));
    EXPECT_EQ(got[1].json(), (json{{"k", 2}, {"win_id", "broadcast-w2"}}));
    EXPECT_EQ(answersFor("b2", 2, w2.get()).size(), 2u);
    EXPECT_TRUE(answersAfter("b1", 300, w3.get()).empty());
    EXPECT_TRUE(answersFor("b1", 0, view_.get(), 0).empty()) << "the sender is not w2";
    EXPECT_TRUE(answersFor("send", 0, view_.get(), 0).empty());

    // A reload ends the page's subscriptions.
    ASSERT_TRUE(waitForLoad(*w2, [&] { w2->reload(); }));
    post("window.Broadcast", {"broadcast-w2", {{"k", 3}}}, "send");
    EXPECT_TRUE(answersAfter("b1", 300, w2.get()).empty());
}

TEST_F(WindowModule, ANewDownloadReachesListeningPages) {
    post("window.AddBroadcastListener", json::array(), "d");
    answersAfter("d", 50);
    auto& center = qan::notify::NotificationCenter::defaultCenter();
    center.post(QANAppsNewDownloadingOrInstallingNotification, {},
                {{"pkgName", "com.example.game"}, {"apkInfo", R"({"state":"downloading"})"}});
    center.post(QANAppsNewDownloadingOrInstallingNotification, {}, {{"apkInfo", "{}"}});
    center.post(QANAppsNewDownloadingOrInstallingNotification, {}, {{"pkgName", "com.example.b"}});
    const auto got = answersFor("d", 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].json(),
              (json{{"eventName", "ADD_NEW_DOWNLOAD_TASK"},
                    {"data",
                     {{"pkgname", "com.example.game"}, {"context", {{"state", "downloading"}}}}}}));
    EXPECT_EQ(got[1].json()["data"],
              (json{{"pkgname", "com.example.b"}, {"context", json::object()}}));
}

TEST_F(WindowModule, WebCallErrorPageShowsTheOfflineErrorPage) {
    // Without an offline package the owner is told to show its own error page.
    std::filesystem::remove_all(*QANOfflinePkgManager::getOfflineFileDir());
    struct Owner : QANWKWebViewDelegate {
        void webViewDidFailToLoadOfflinePage(QANWKWebView*) override { ++told; }
        int told = 0;
    } owner;
    view_->setDelegate(&owner);
    post("window.WebCallErrorPage", json::array(), "e");
    for (int i = 0; i < 200 && owner.told == 0; ++i) spin(20);
    EXPECT_EQ(owner.told, 1);
    view_->setDelegate(nullptr);
}

}  // namespace
