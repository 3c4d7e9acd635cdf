// A page that fails to load is replaced by the signed offline package's pages; retrying brings
// the real page back; a crashed renderer reloads.

#include <filesystem>
#include <signal.h>

#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "KestromBase/QANFile.h"
#include "KestromWebView/QANOfflinePkgManager.h"
#include "KestromWebView/QANWKWebView.h"
#include "WebTestSupport.h"
#include "qan/notify/notification_center.h"

namespace {

namespace fs = std::filesystem;

class RecordingDelegate : public QANWKWebViewDelegate {
  public:
    void webViewDidFinishNavigationSuccessfully(QANWKWebView*) override { ++finished; }
    void webViewDidFailToLoadOfflinePage(QANWKWebView*) override { ++offlineMissing; }
    int finished = 0;
    int offlineMissing = 0;
};

bool waitUntil(const std::function<bool()>& condition, int limitMs = 30000) {
    for (int waited = 0; waited < limitMs; waited += 20) {
        if (condition()) return true;
        spin(20);
    }
    return condition();
}

class ErrorPage : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started()) << server_.error();
        trustLoopback(server_.hostPort());
        folder_ = emptyOfflineFolder();
        QANError error;
        ASSERT_TRUE(QANFile::unzipFileAtPath((backendWebData() / "offline.zip").string(),
                                             folder_.string(), &error))
            << error.message;
        view_ = makeView("error-page-test");
        view_->setDelegate(&delegate_);
        shown_ = qan::notify::NotificationCenter::defaultCenter().addObserver(
            QANWebPageShowOfflineNotification, [this](const qan::notify::Notification& n) {
                shownFor_.push_back(n.userInfo.at("windowId"));
            });
    }
    void TearDown() override {
        shown_.reset();
        view_.reset();
        fs::remove_all(folder_);
        resetWebSettings();
    }

    QString title() { return view_->wkWebView()->title(); }
    bool showsPage(const QString& name) {
        return waitUntil([&] { return title() == name; });
    }

    WebTestServer server_;
    RecordingDelegate delegate_;
    fs::path folder_;
    std::unique_ptr<QANWKWebView> view_;
    qan::notify::ObserverToken shown_;
    std::vector<std::string> shownFor_;
};

TEST_F(ErrorPage, FailedLoadsShowTheOfflinePageThatFits) {
    struct Case {
        const char* path;
        int status;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"/gone", 404, "errorPage"},
        {"/broken", 503, "errorPage"},
        {"/app/detail", 404, "offlineDetail"},  // a static offline copy of the page exists
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(server_.page(c.path, "<title>real</title>", c.status));
        view_->setIsUsingErrorPage(false);
        view_->loadRequest(server_.url(c.path), "test");
        EXPECT_TRUE(showsPage(c.shown)) << c.path << " shows " << title().toStdString();
        EXPECT_TRUE(view_->wkWebView()->url().isLocalFile());
        EXPECT_TRUE(waitUntil([&] { return view_->isUsingErrorPage(); })) << c.path;
        EXPECT_EQ(view_->lastRequestUrl(), server_.url(c.path));
    }
    ASSERT_FALSE(shownFor_.empty());
    EXPECT_EQ(shownFor_.back(), "error-page-test");
}

TEST_F(ErrorPage, ANetworkErrorShowsTheErrorPageWhichReachesTheBridge) {
    ASSERT_TRUE(server_.page("/page", "<title>real</title>"));
    const QUrl page = server_.url("/page");
    server_.stop();
    view_->loadRequest(page, "test");
    ASSERT_TRUE(showsPage("errorPage")) << title().toStdString();
    EXPECT_TRUE(waitUntil([&] { return view_->isUsingErrorPage(); }));

    // The offline page runs the bridge: an unknown module is answered by the native side.
    EXPECT_EQ(evalUntil(*view_,
                        "window.code || (QANBridge.call('nope.Any', [])"
                        ".catch(function (e) { window.code = e.code; }), false)")
                  .toString(),
              "-10001");

    // Retrying while the stand-in is still away shows the error page again.
    view_->reTry();
    ASSERT_TRUE(waitUntil([&] { return view_->isUsingErrorPage() && title() == "errorPage"; }));
}

TEST_F(ErrorPage, RetryLoadsTheLastRealPageAgain) {
    ASSERT_TRUE(server_.page("/flaky", "<title>down</title>", 502));
    view_->loadRequest(server_.url("/flaky"), "test");
    ASSERT_TRUE(showsPage("errorPage"));
    ASSERT_TRUE(waitUntil([&] { return view_->isUsingErrorPage(); }));
    ASSERT_TRUE(server_.page("/flaky", "<title>up</title>", 200));
    const int finishedBefore = delegate_.finished;
    view_->reloadWithSource("refresh");  // on the error page a reload retries
    ASSERT_TRUE(showsPage("up"));
    EXPECT_TRUE(waitUntil([&] { return !view_->isUsingErrorPage(); }));
    // The title can change before the load reports its end to the delegate.
    EXPECT_TRUE(waitUntil([&] { return delegate_.finished > finishedBefore; }))
        << "the retried load never reported its end";
    EXPECT_EQ(view_->lastSource(), "retry");
}

TEST_F(ErrorPage, WithoutTheOfflinePageTheOwnerIsTold) {
    fs::remove(folder_ / "errorPage.html");
    ASSERT_TRUE(server_.page("/gone", "<title>real</title>", 404));
    view_->loadRequest(server_.url("/gone"), "test");
    EXPECT_TRUE(waitUntil([&] { return delegate_.offlineMissing == 1; }));
    EXPECT_FALSE(view_->isUsingErrorPage());
}

TEST_F(ErrorPage, OnlyTheMainFrameStatusCounts) {
    // The engine reports HTTP status for the main frame only: a missing sub-frame leaves the
    // page as it is.
    view_->loadRequest(server_.url("/web/with-missing-frame.html"), "test");
    ASSERT_TRUE(showsPage("with-missing-frame"));
    spin(500);
    EXPECT_EQ(title(), "with-missing-frame");
    EXPECT_FALSE(view_->isUsingErrorPage());
}

TEST_F(ErrorPage, LoadsOutsideTheWhiteListAndOfflineNamesThatAreNoFileNamesAreRefused) {
    ASSERT_TRUE(loadAndWait(*view_, server_.url("/web/bridge.html")));
    view_->loadRequest(server_.otherOriginUrl("/web/bridge.html"), "test");
    view_->loadFileURL(
        QUrl::fromLocalFile(QString::fromStdString((webTestRoot() / "x.html").string())));
    view_->doLoadOfflineWebFile("../errorPage");
    spin(500);
    EXPECT_EQ(view_->wkWebView()->url(), server_.url("/web/bridge.html"));
    EXPECT_EQ(delegate_.offlineMissing, 1);  // the refused name counts as a missing page
}

TEST_F(ErrorPage, ACrashedRendererIsReloadedOncePerCrash) {
    ASSERT_TRUE(loadAndWait(*view_, server_.url("/web/bridge.html")));
    eval(*view_, "window.marker = 1");
    const qint64 pid = view_->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForLoad(*view_, [&] { ::kill(static_cast<pid_t>(pid), SIGKILL); }));
    EXPECT_EQ(eval(*view_, "typeof window.marker").toString(), "undefined");  // a fresh page
    EXPECT_EQ(title(), "bridge");
    EXPECT_NE(view_->page()->renderProcessPid(), pid);
}

}  // namespace
