// Pages served on loopback call native modules through the bridge of a real web view.

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <QImage>
#include <QVariantList>
#include <QVariantMap>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "KestromWebView/QANJSAPIManager.h"
#include "KestromWebView/QANLocalFileSchemeHandler.h"
#include "KestromWebView/QANWKWebView.h"
#include "WebTestSupport.h"

namespace {

std::atomic<int> echoCalls{0};

class EchoModule : public QANJSAPIModule {
  public:
    static std::string moduleName() { return "echo"; }
    static void declarePageMethods(QANJSAPIPageMethods<EchoModule>& methods) {
        methods.add("Echo", &EchoModule::echo)
            .add("Map",
                 [](EchoModule& m, const nlohmann::json&, const std::string& id) {
                     m.sendCallback(id, {{"text", "a\"b"}, {"ok", true}, {"n", 2}});
                 })
            .add("Flag", [](EchoModule& m, const nlohmann::json&,
                            const std::string& id) { m.sendCallback(id, true); })
            .add("Throw", [](EchoModule&, const nlohmann::json&,
                             const std::string&) { throw std::runtime_error("boom"); })
            .add("Subscribe",
                 [](EchoModule& m, const nlohmann::json& p, const std::string& id) {
                     m.addListener(m.param<std::string>(p, 0, id).value_or(""), id);
                 })
            .add("Unsubscribe",
                 [](EchoModule& m, const nlohmann::json& p, const std::string& id) {
                     m.removeListenerWithCallbackId(m.param<std::string>(p, 0, id).value_or(""));
                 })
            .add("FireFromThread",
                 [](EchoModule& m, const nlohmann::json&, const std::string&) {
                     std::thread([&m] {
                         m.triggerListener("tick", "first");
                         m.triggerListener("tick", "second");
                     }).join();
                 })
            .add("Park", [](EchoModule& m, const nlohmann::json&,
                            const std::string& id) { m.addBlock("later", id); })
            .add("Release", [](EchoModule& m, const nlohmann::json&, const std::string& id) {
                m.triggerBlock("later", "released");
                m.triggerBlock("later", "again");  // the parked answer goes only once
                m.sendCallback(id, "done");
            });
    }

  private:
    void echo(const nlohmann::json& params, const std::string& callbackId) {
        ++echoCalls;
        auto text = param<std::string>(params, 0, callbackId);
        sendCallback(callbackId, text.value_or(""));
    }
};

// Two classes under one module name: the table is the first's, the instance the second's.
class TwinA : public QANJSAPIModule {
  public:
    static std::string moduleName() { return "twin"; }
    static void declarePageMethods(QANJSAPIPageMethods<TwinA>& methods) {
        methods.add("Ping", [](TwinA& m, const nlohmann::json&, const std::string& id) {
            m.sendCallback(id, "a");
        });
    }
};
class TwinB : public QANJSAPIModule {
  public:
    static std::string moduleName() { return "twin"; }
    static void declarePageMethods(QANJSAPIPageMethods<TwinB>&) {}
};
class EmptyModule : public QANJSAPIModule {
  public:
    static std::string moduleName() { return "empty"; }
    static void declarePageMethods(QANJSAPIPageMethods<EmptyModule>&) {}
};

const bool kRegistered = [] {
    QANJSAPIManager::registerModuleClass<EchoModule>();
    QANJSAPIManager::registerModuleClass<TwinA>();
    QANJSAPIManager::registerModuleClass<TwinB>();
    QANJSAPIManager::registerModuleClass<EmptyModule>();
    // Another deliverable adds a method to an existing module.
    QANJSAPIManager::extendModuleClass<EchoModule>([](QANJSAPIPageMethods<EchoModule>& methods) {
        methods.add("Extended", [](EchoModule& m, const nlohmann::json&, const std::string& id) {
            m.sendCallback(id, 42);
        });
    });
    return true;
}();

class JSAPIBridge : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kRegistered);
        ASSERT_TRUE(server_.started()) << server_.error();
        trustLoopback(server_.hostPort());
        shared_ = webTestRoot() / "shared";
        std::filesystem::create_directories(shared_);
        QImage(2, 2, QImage::Format_RGB32)
            .save(QString::fromStdString((shared_ / "p.png").string()));
        QANLocalFileSchemeHandler::sharedHandler().setAllowedPaths({shared_.string()});
        view_ = makeView("bridge-test");
        ASSERT_TRUE(loadAndWait(*view_, server_.url("/web/bridge.html")));
        echoCalls = 0;
    }
    void TearDown() override {
        view_.reset();
        QANLocalFileSchemeHandler::sharedHandler().reloadAllowedPathsFromLodero();
        resetWebSettings();
    }

    QVariantList answersAfter(const QString& calls, int count) {
        eval(*view_, calls);
        return evalUntil(*view_,
                         QStringLiteral("window.answers.length >= %1 && window.answers").arg(count))
            .toList();
    }
    QString pngUrl() const {
        return QString::fromStdString(
            *QANLocalFileSchemeHandler::urlStringFromLocalPath((shared_ / "p.png").string()));
    }

    WebTestServer server_;
    std::filesystem::path shared_;
    std::unique_ptr<QANWKWebView> view_;
};

TEST_F(JSAPIBridge, DispatchFailuresAnswerTheirCodes) {
    struct Case {
        QString call;
        QString code;
        QString message;
    };
    const std::vector<Case> cases = {
        {"call('nope.Echo', [], 'c')", "-10001", "Module 'nope' not found for webView 0x"},
        {"call('empty.Any', [], 'c')", "-10002", "No methods found for module 'empty'"},
        {"call('echo.Missing', [], 'c')", "-10003", "Method 'Missing' not found in module 'echo'"},
        {"call('echo.Throw', [], 'c')", "-10004", "Exception calling method 'Throw': boom"},
        {"call('twin.Ping', [], 'c')", "-10005",
         "Module 'twin' does not respond to selector 'twin.Ping'"},
    };
    for (const auto& c : cases) {
        eval(*view_, QStringLiteral("window.answers = []"));
        const auto answers = answersAfter(c.call, 1);
        ASSERT_EQ(answers.size(), 1) << c.call.toStdString();
        const auto answer = answers[0].toMap();
        EXPECT_EQ(answer["id"].toString(), "c");
        EXPECT_EQ(answer["code"].toString(), c.code) << c.call.toStdString();
        EXPECT_TRUE(answer["message"].toString().startsWith(c.message))
            << answer["message"].toString().toStdString();
        EXPECT_EQ(answer["result"].toString(), "");
    }
}

TEST_F(JSAPIBridge, AMissingParameterAnswersParamErrorAndTheMethodGoesOn) {
    const auto answers = answersAfter("call('echo.Echo', undefined, 'p')", 2);
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0].toMap()["code"].toString(), "-10024");
    EXPECT_EQ(answers[0].toMap()["message"].toString(), "param name error");
    EXPECT_EQ(answers[1].toMap()["code"].toString(), "0");
    EXPECT_EQ(answers[1].toMap()["result"].toString(), "");
}

TEST_F(JSAPIBridge, AnswersArriveUnchanged) {
    const QString tricky = QStringLiteral("quote\" back\\slash\ttab\nline\rret </script> 中文");
    eval(*view_, QStringLiteral("window.tricky = %1")
                     .arg(QStringLiteral("'quote\" back\\\\slash\\ttab\\nline\\rret "
                                         "</script> 中文'")));
    const auto answers = answersAfter(
        "call('echo.Echo', [window.tricky], 'e'); call('echo.Map', [], 'm');"
        "call('echo.Flag', [], 'f'); call('echo.Extended', [], 'x');",
        4);
    ASSERT_EQ(answers.size(), 4);
    EXPECT_EQ(answers[0].toMap()["result"].toString(), tricky);
    EXPECT_EQ(answers[1].toMap()["result"].toString(), R"({"n":2,"ok":true,"text":"a\"b"})");
    EXPECT_EQ(answers[2].toMap()["result"].toString(), "1");
    EXPECT_EQ(answers[3].toMap()["result"].toString(), "42");
}

TEST_F(JSAPIBridge, AHostileCallbackIdIsAnsweredAsTextAndNeverRuns) {
    const auto answers =
        answersAfter(R"(call('echo.Echo', ['x'], 'a","0","",""); window.pwned = 1; ("'))", 1);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].toMap()["id"].toString(), R"(a","0","",""); window.pwned = 1; (")");
    EXPECT_EQ(eval(*view_, "typeof window.pwned").toString(), "undefined");
}

TEST_F(JSAPIBridge, ListenersFireInOrderAndEndWithRemovalOrReload) {
    // The same id twice receives every event twice.
    eval(*view_, "call('echo.Subscribe', ['tick'], 'L'); call('echo.Subscribe', ['tick'], 'L');");
    auto answers = answersAfter("call('echo.FireFromThread', [], 'f')", 4);
    ASSERT_EQ(answers.size(), 4);
    EXPECT_EQ(answers[0].toMap()["result"].toString(), "first");
    EXPECT_EQ(answers[1].toMap()["result"].toString(), "first");
    EXPECT_EQ(answers[2].toMap()["result"].toString(), "second");
    EXPECT_EQ(answers[3].toMap()["result"].toString(), "second");

    eval(*view_, "window.answers = []; call('echo.Unsubscribe', ['L'], 'u');");
    answers = answersAfter("call('echo.FireFromThread', []); call('echo.Echo', ['end'], 'end')", 1);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].toMap()["id"].toString(), "end");

    // After a reload, events raised before the page subscribes again reach nobody.
    eval(*view_, "call('echo.Subscribe', ['tick'], 'L2'); call('echo.Park', [], 'P')");
    ASSERT_TRUE(evalUntil(*view_, "true").isValid());
    spin(200);
    ASSERT_TRUE(waitForLoad(*view_, [&] { view_->reloadWithSource("refresh"); }));
    auto* module = view_->jsapiModule<EchoModule>();
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(module->hasListenerForEvent("tick"));
    module->triggerListener("tick", "lost");
    module->triggerBlock("later", "lost");
    answers = answersAfter("call('echo.Echo', ['after'], 'after')", 1);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].toMap()["id"].toString(), "after");
}

TEST_F(JSAPIBridge, AParkedAnswerIsDeliveredOnce) {
    const auto answers =
        answersAfter("call('echo.Park', [], 'P'); call('echo.Release', [], 'R')", 2);
    spin(200);
    const auto all = eval(*view_, "window.answers").toList();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].toMap()["id"].toString(), "P");
    EXPECT_EQ(all[0].toMap()["result"].toString(), "released");
    EXPECT_EQ(all[1].toMap()["id"].toString(), "R");
}

TEST_F(JSAPIBridge, InvalidRecordsAreDropped) {
    eval(*view_,
         "var h = window.webkit.messageHandlers.macQANJsbridge;"
         "h.postMessage(JSON.stringify({name: 'echo.Echo.More', params: ['x'], callbackId: 'a'}));"
         "h.postMessage(JSON.stringify({name: 'echo.Echo', params: ['x']}));"
         "h.postMessage({name: 'echo.Echo', params: ['x'], callbackId: 'b'});"
         "h.postMessage('not json'); h.postMessage('[1,2]');");
    const auto answers = answersAfter("call('echo.Echo', ['ok'], 'ok')", 1);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].toMap()["id"].toString(), "ok");
    EXPECT_EQ(echoCalls.load(), 1);
}

TEST_F(JSAPIBridge, ATrustedPageReadsWhiteListedLocalFiles) {
    eval(*view_, QStringLiteral("probe('%1')").arg(pngUrl()));
    EXPECT_EQ(evalUntil(*view_, "window.probed").toString(), "loaded");
}

TEST_F(JSAPIBridge, ACrossOriginFrameReachesNoModuleAndNoLocalFile) {
    eval(*view_, QStringLiteral("window.addEventListener('message', function (e) {"
                                "  window.child = e.data; });"
                                "var f = document.createElement('iframe'); f.src = '%1';"
                                "document.body.appendChild(f);")
                     .arg(server_.otherOriginUrl("/web/frame-child.html").toString() +
                          "?file=" + QUrl::toPercentEncoding(pngUrl())));
    EXPECT_EQ(evalUntil(*view_, "window.child").toString(), "refused");
    spin(300);
    EXPECT_EQ(echoCalls.load(), 0);
    EXPECT_EQ(eval(*view_, "window.answers.length").toInt(), 0);
}

TEST_F(JSAPIBridge, APageReachedByALinkOutsideTheWhiteListIsCutOff) {
    ASSERT_TRUE(waitForLoad(*view_, [&] {
        eval(*view_, QStringLiteral("location.href = '%1'")
                         .arg(server_.otherOriginUrl("/web/bridge.html").toString()));
    }));
    ASSERT_EQ(view_->wkWebView()->url().host(), "localhost");
    eval(*view_, QStringLiteral("call('echo.Echo', ['x'], 'x'); probe('%1')").arg(pngUrl()));
    EXPECT_EQ(evalUntil(*view_, "window.probed").toString(), "refused");
    spin(300);
    EXPECT_EQ(echoCalls.load(), 0);
    EXPECT_EQ(eval(*view_, "window.answers.length").toInt(), 0);
}

TEST_F(JSAPIBridge, UnbindingEndsTheModulesAndAnswersAreDropped) {
    auto* module = view_->jsapiModule<EchoModule>();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(QANJSAPIManager::sharedManager().allModulesForWebView(view_.get()).count("echo"), 1u);
    QANWKWebView* gone = view_.get();
    view_.reset();
    EXPECT_TRUE(QANJSAPIManager::sharedManager().allModulesForWebView(gone).empty());
    QANJSAPIManager::sharedManager().sendCallback("x", "late", {}, nullptr);
}

}  // namespace
