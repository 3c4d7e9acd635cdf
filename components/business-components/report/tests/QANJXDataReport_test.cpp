#include "KestromReport/QANJXDataReport.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KestromReport/QANReportView.h"
#include "QANMacDataReport/QANMacDataReport.h"
#include "log_capture.h"
#include "qan/dispatch/main_loop.h"
#include "qan/testsupport/test_root.h"
#include "ziriz/ZirizReport.h"

namespace {

class JXDataReportTest : public ::testing::Test {
  protected:
    JXDataReportTest() {
        analytics.setupWithAppKey("app-key", false);
        reporter.setup(false, (root.path() / "QANJX").string(), [] {
            QANReportBaseParams params;
            params.bizId = "macqan";
            return params;
        });
    }

    // Waits for queued reports, then returns what reached the analytics SDK.
    std::vector<ZirizQueuedEvent> delivered() {
        drain();
        return ziriz.queuedEvents();
    }
    void drain() {
        std::promise<void> done;
        reporter.reportEventCode("__drain__", nlohmann::json::object(), false,
                                 [&] { done.set_value(); });
        done.get_future().wait();
    }
    const ZirizQueuedEvent* find(const std::string& code) {
        events = delivered();
        for (const ZirizQueuedEvent& e : events) {
            if (e.event.code() == code) return &e;
        }
        return nullptr;
    }

    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    ZirizReport ziriz;
    QANMacDataReport analytics{ziriz};
    TWTrackwell sdk;
    QANDataReportParamsBuilder builder{{}};
    QANJXDataReport reporter{{&sdk, &analytics, &builder, &qan::dispatch::mainQueue()}};
    std::vector<ZirizQueuedEvent> events;
};

TEST_F(JXDataReportTest, SetupStartsTheSdkWithTheReporterAndTheDocumentPath) {
    EXPECT_TRUE(sdk.isStarted());
    EXPECT_EQ(sdk.documentPath(), root.path() / "QANJX");
    const TWTrackwellConfiguration& config = sdk.component()->configuration();
    EXPECT_EQ(config.logger, &reporter);
    EXPECT_EQ(config.listener, &reporter);
    EXPECT_EQ(config.hookConfig.delegateHookMethod, 2);
    EXPECT_EQ(config.viewExposurePolicy, 2);
    EXPECT_EQ(config.viewEndExposurePolicy, 0);
    EXPECT_TRUE(config.pageLink);
    EXPECT_TRUE(config.isCachedViewVisilble());
    EXPECT_TRUE(config.lessViewDetection);
    EXPECT_TRUE(config.viewDetectionMonitor);
    EXPECT_EQ(sdk.component()->channel().provider, &builder);
    EXPECT_TRUE(logs.contains(2, "setup data report: {\"biz_id\":\"macqan\"}"));
}

TEST_F(JXDataReportTest, EventsCarryBaseParamsAndPublicValues) {
    reporter.reportEventCode("show_app", {{"appid", "11111112"}, {"biz_id", "mine"}});
    const ZirizQueuedEvent* e = find("show_app");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->event.params()["appid"], "11111112");
    EXPECT_EQ(e->event.params()["biz_id"], "macqan");
    EXPECT_EQ(e->event.params()["jx_mainlogin"], "UnLogged");
}

TEST_F(JXDataReportTest, ImmediateReportsReachTheSdkAndCompleteBeforeTheCallReturns) {
    struct SdkRecorder : TRWJXChannelReportDelegate {
        bool jxReportEvent(const TRWReportEvent& event) override {
            codes.push_back(event.eventId);
            return true;
        }
        std::vector<std::string> codes;
    } recorder;
    TWTrackwell direct;
    direct.startWithComponent(TRWJXReportComponent::build(
        [&](TRWJXReportComponent& c) { c.setJxReportDelegate(&recorder); }));
    QANJXDataReport immediate({&direct, &analytics, &builder, &qan::dispatch::mainQueue()});

    bool completed = false;
    immediate.reportEventCode("toggle_status", {{"status", 1}}, true, [&] { completed = true; });
    EXPECT_TRUE(completed);
    QANReportBaseParams model;
    model.mainVersion = "3.2";
    immediate.reportEventCodeImmediately("model_event", model);
    EXPECT_EQ(recorder.codes, (std::vector<std::string>{"toggle_status", "model_event"}));

    reporter.reportEventCodeImmediately("model_event", model);
    const ZirizQueuedEvent* e = find("model_event");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->event.params()["main_version"], "3.2");
}

TEST_F(JXDataReportTest, ElementEventsResolveIdsAndRewriteUdfKv) {
    auto page = std::make_shared<QANReportView>();
    page->setTk_pageId("pg_store");
    auto custom = std::make_shared<QANReportView>();
    custom->setTk_customPageId("pg_custom");
    custom->setTk_elementId("btn_a");
    custom->setTk_pageView(page);
    auto card = std::make_shared<QANReportView>();
    card->setTk_elementId("btn_b");
    card->setTk_cardId("card_top");
    card->setTk_pageView(page);
    card->tk_setElementParams()(nlohmann::json::object());
    auto bare = std::make_shared<QANReportView>();

    struct Case {
        std::string label;
        TRWReportEvent event;
        nlohmann::json expected;  // keys that must have these values; null means absent
    };
    auto event = [](const char* id, nlohmann::json params, std::shared_ptr<TWView> view) {
        TRWReportEvent e;
        e.eventId = id;
        e.params = std::move(params);
        e.view = std::move(view);
        return e;
    };
    const std::vector<Case> cases = {
        {"custom page id wins over the page view",
         event("jx_imp", {{"jx_eid", "btn_a"}}, custom),
         {{"pgid", "pg_custom"},
          {"jx_pgid", "pg_custom"},
          {"eid", "btn_a"},
          {"jx_pgstp", 1},
          {"card_id", nullptr}}},
        {"given jx_pgid and jx_pgstp are kept",
         event("jx_clck", {{"jx_pgid", "pg_given"}, {"jx_pgstp", 3}}, custom),
         {{"pgid", "pg_given"}, {"jx_pgid", "pg_given"}, {"jx_pgstp", 3}, {"eid", nullptr}}},
        {"card id enters an empty udf_kv",
         event("jx_clck", {{"jx_eid", "btn_b"}, {"udf_kv", "{}"}}, card),
         {{"pgid", "pg_store"}, {"card_id", "card_top"}, {"udf_kv", R"({"card_id":"card_top"})"}}},
        {"udf_kv that is an array stays",
         event("jx_imp", {{"udf_kv", "[1,2]"}}, card),
         {{"udf_kv", "[1,2]"}}},
        {"udf_kv that is no JSON stays",
         event("jx_imp", {{"udf_kv", "{oops"}}, card),
         {{"udf_kv", "{oops"}}},
        {"unresolvable ids are removed",
         event("jx_imp", {{"pgid", "stale"}, {"card_id", "stale"}}, bare),
         {{"pgid", nullptr}, {"card_id", nullptr}, {"eid", nullptr}, {"jx_pgid", nullptr}}},
        {"page events get last_pgid only",
         event("jx_pgin", {{"jx_pgid", "pg_a"}, {"jx_ref_pgid", "pg_prev"}}, card),
         {{"pgid", "pg_a"}, {"last_pgid", "pg_prev"}, {"card_id", nullptr}, {"eid", nullptr}}},
        {"other events pass unchanged",
         event("jx_vst", {{"pgid", "kept"}}, card),
         {{"pgid", "kept"}, {"card_id", nullptr}}},
    };
    for (const Case& c : cases) {
        size_t before = ziriz.queuedEvents().size();
        reporter.handOff(c.event);
        auto queued = ziriz.queuedEvents();
        ASSERT_EQ(queued.size(), before + 1) << c.label;
        const nlohmann::json& params = queued.back().event.params();
        for (const auto& [key, value] : c.expected.items()) {
            if (value.is_null()) {
                EXPECT_FALSE(params.contains(key)) << c.label << ": " << key;
            } else {
                EXPECT_EQ(params.value(key, nlohmann::json()), value) << c.label << ": " << key;
            }
        }
    }
    EXPECT_TRUE(logs.contains(3, "解析 udf_kv 失败"));
}

TEST_F(JXDataReportTest, ClicksReachTheAnalyticsThroughTheSdk) {
    auto page = std::make_shared<QANReportView>();
    page->setTk_pageId("pg_settings");
    auto button = std::make_shared<QANReportView>();
    button->setTk_elementId("btn_pin");
    button->setTk_pageView(page);
    reporter.reportClickEventWithView(button, true);
    EXPECT_TRUE(button->tk_reportImmediately());
    // An immediate view is handed over on the caller's thread.
    auto queued = ziriz.queuedEvents();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].event.code(), "jx_clck");
    EXPECT_EQ(queued[0].event.params()["pgid"], "pg_settings");
    EXPECT_EQ(queued[0].event.params()["eid"], "btn_pin");

    reporter.reportClickEventWithView(nullptr, true);
    reporter.reportImpEventWithView(nullptr);
    reporter.reportClickEventWithView(nullptr);
    EXPECT_EQ(delivered().size(), 2u);  // the click and the drain marker
}

TEST_F(JXDataReportTest, SdkLogLevelsMapOntoTheLogger) {
    struct Case {
        int sdkLevel;
        int64_t level;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {6, -1}, {-1, -1}};
    for (const Case& c : cases) {
        logs.reset();
        reporter.logLevel(c.sdkLevel, "line " + std::to_string(c.sdkLevel));
        auto lines = logs.lines();
        if (c.level < 0) {
            EXPECT_TRUE(lines.empty()) << c.sdkLevel;
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.sdkLevel;
            EXPECT_EQ(lines[0].level, c.level);
            EXPECT_EQ(lines[0].tag, "JXSDK");
        }
    }
}

TEST_F(JXDataReportTest, ExposureCallbacksRunTheViewsBlock) {
    auto view = std::make_shared<QANReportView>();
    std::vector<bool> seen;
    view->setTk_elementExposureCallbackBlock([&](bool exposed) { seen.push_back(exposed); });
    EXPECT_TRUE(view->tk_elementExposureCallbackEnabled());
    sdk.viewDidStartExposure(view);
    sdk.viewDidEndExposure(view, 1200);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(JXDataReportTest, HandOffOnTheReportQueueRunsInPlace) {
    std::promise<bool> inPlace;
    reporter.reportEventCode("outer", nlohmann::json::object(), false, [&] {
        EXPECT_TRUE(reporter.isOnReportQueue());
        size_t before = ziriz.queuedEvents().size();
        TRWReportEvent nested;
        nested.eventId = "nested";
        reporter.jxReportEvent(nested);
        inPlace.set_value(ziriz.queuedEvents().size() == before + 1);
    });
    EXPECT_TRUE(inPlace.get_future().get());
    EXPECT_FALSE(reporter.isOnReportQueue());
}

TEST(QANJXDataReportUdf, DecodeAndEncodeKeepTheOriginalWhenTheyCannotWork) {
    EXPECT_EQ(QANJXDataReport::decodeUdfKvToDict(""), std::nullopt);
    EXPECT_EQ(QANJXDataReport::decodeUdfKvToDict("[1]"), std::nullopt);
    EXPECT_EQ(QANJXDataReport::decodeUdfKvToDict(R"({"a":1})"), (nlohmann::json{{"a", 1}}));
    EXPECT_EQ(QANJXDataReport::encodeUdfDict(std::nullopt, "orig"), "orig");
    EXPECT_EQ(QANJXDataReport::encodeUdfDict(nlohmann::json{{"a", 1}}, "orig"), R"({"a":1})");
    nlohmann::json dict = nlohmann::json::object();
    QANJXDataReport::addParamToUdfDict(&dict, "", "x");
    QANJXDataReport::addParamToUdfDict(&dict, "k", std::nullopt);
    QANJXDataReport::addParamToUdfDict(nullptr, "k", "x");
    QANJXDataReport::addParamToUdfDict(&dict, "k", "x");
    EXPECT_EQ(dict, (nlohmann::json{{"k", "x"}}));
}

}  // namespace
