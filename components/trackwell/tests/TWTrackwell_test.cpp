#include "Trackwell/TWTrackwell.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qan/paths/paths.h"
#include "qan/testsupport/test_root.h"

namespace {

struct Recorder : TRWJXChannelReportDelegate,
                  TWTrackwellLoggerInterface,
                  TWTrackwellListenerInterface {
    bool jxReportEvent(const TRWReportEvent& event) override {
        events.push_back(event);
        return true;
    }
    void logLevel(int level, const std::string& str) override { logs.emplace_back(level, str); }
    void trackwell(TWTrackwell&, const std::shared_ptr<TWView>& view) override {
        exposures.emplace_back(view.get(), -1);
    }
    void trackwell(TWTrackwell&, const std::shared_ptr<TWView>& view, int64_t elapsed) override {
        exposures.emplace_back(view.get(), elapsed);
    }

    std::vector<TRWReportEvent> events;
    std::vector<std::pair<int, std::string>> logs;
    std::vector<std::pair<TWView*, int64_t>> exposures;
};

struct FullProvider : TRWJXPublicParamsProvider {
    std::optional<std::string> getGuid() override { return "guid"; }
    std::optional<std::string> getMainLogin() override { return "UnLogged"; }
    std::optional<int64_t> getStartType() override { return 0; }
    std::optional<bool> getAppInIsCold() override { return false; }
    std::optional<nlohmann::json> getBusinessPublicParamsWithEvent(const std::string&) override {
        return nlohmann::json{{"biz", "b"}, {"appid", "from-provider"}};
    }
};

std::shared_ptr<TRWJXReportComponent> componentFor(Recorder& recorder,
                                                   TRWJXPublicParamsProvider* provider = nullptr) {
    return TRWJXReportComponent::build([&](TRWJXReportComponent& c) {
        c.setJxReportDelegate(&recorder);
        c.setLogger(&recorder);
        c.setJxReportListener(&recorder);
        c.setPublicParamsProvider(provider);
    });
}

TEST(TRWJXReportComponent, DefaultsThenCallbackChangesAreCopiedIntoConfiguration) {
    Recorder recorder;
    auto plain = TRWJXReportComponent::build(nullptr);
    EXPECT_EQ(plain->udfNodeFormatMode, 1);
    EXPECT_EQ(plain->configuration().viewExposurePolicy, 1);
    EXPECT_EQ(plain->configuration().viewEndExposurePolicy, 0);
    EXPECT_EQ(plain->configuration().viewInteractPolicy, 0);

    auto changed = TRWJXReportComponent::build([&](TRWJXReportComponent& c) {
        c.setLogger(&recorder);
        c.setJxReportDelegate(&recorder);
        c.hookConfig.delegateHookMethod = 2;
        c.viewExposurePolicy = 2;
        c.pageLink = true;
        c.debugMode = true;
        c.configuration().setIsCachedViewVisilble(true);
    });
    const TWTrackwellConfiguration& config = changed->configuration();
    EXPECT_EQ(config.logger, &recorder);
    EXPECT_EQ(config.hookConfig.delegateHookMethod, 2);
    EXPECT_EQ(config.viewExposurePolicy, 2);
    EXPECT_TRUE(config.pageLink);
    EXPECT_TRUE(config.debugMode);
    EXPECT_TRUE(config.isCachedViewVisilble());
    EXPECT_EQ(changed->channel().delegate, &recorder);
}

TEST(TWTrackwell, EventsBeforeStartAreHeldAndDeliveredInOrderAtStart) {
    Recorder recorder;
    TWTrackwell sdk;
    sdk.reportWithEvent("first", {{"n", 1}}, nullptr);
    sdk.reportWithEvent("", {}, nullptr);
    sdk.reportWithEvent("second", nlohmann::json::array(), nullptr);
    EXPECT_TRUE(recorder.events.empty());

    sdk.startWithComponent(componentFor(recorder));
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].eventId, "first");
    EXPECT_EQ(recorder.events[0].params, (nlohmann::json{{"n", 1}}));
    EXPECT_EQ(recorder.events[1].eventId, "second");
    EXPECT_EQ(recorder.events[1].params, nlohmann::json::object());

    sdk.reportWithEvent("third", {}, nullptr);
    EXPECT_EQ(recorder.events.size(), 3u);
}

// A delegate that reports one more event while it receives the first held one.
struct ReportingBack : Recorder {
    bool jxReportEvent(const TRWReportEvent& event) override {
        Recorder::jxReportEvent(event);
        if (event.eventId == "held-1") sdk->reportWithEvent("during-start", {}, nullptr);
        return true;
    }
    TWTrackwell* sdk = nullptr;
};

TEST(TWTrackwell, EventsReportedWhileHeldOnesGoOutFollowThem) {
    ReportingBack recorder;
    TWTrackwell sdk;
    recorder.sdk = &sdk;
    sdk.reportWithEvent("held-1", {}, nullptr);
    sdk.reportWithEvent("held-2", {}, nullptr);
    sdk.startWithComponent(componentFor(recorder));
    sdk.reportWithEvent("after-start", {}, nullptr);

    std::vector<std::string> order;
    for (const TRWReportEvent& event : recorder.events) order.push_back(event.eventId);
    EXPECT_EQ(order, (std::vector<std::string>{"held-1", "held-2", "during-start", "after-start"}));
}

TEST(TWTrackwell, ElementEventsCarryTheViewsIdsAndElementParams) {
    Recorder recorder;
    TWTrackwell sdk;
    sdk.startWithComponent(componentFor(recorder));
    auto page = std::make_shared<TWView>();
    page->setTk_pageId("pg_home");
    auto button = std::make_shared<TWView>();
    button->setTk_elementId("btn_open");
    button->setTk_pageView(page);
    EXPECT_EQ(button->tk_setElementParams()({{"app_id", "42"}}),
              (nlohmann::json{{"app_id", "42"}}));

    sdk.reportClickEventWithView(button);
    sdk.reportImpEventWithView(button);
    sdk.reportClickEventWithView(nullptr);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].eventId, "jx_clck");
    EXPECT_EQ(recorder.events[1].eventId, "jx_imp");
    for (const TRWReportEvent& event : recorder.events) {
        EXPECT_EQ(event.params.value("jx_eid", ""), "btn_open");
        EXPECT_EQ(event.params.value("jx_pgid", ""), "pg_home");
        EXPECT_EQ(nlohmann::json::parse(event.params.value("udf_kv", "null")),
                  (nlohmann::json{{"app_id", "42"}}));
        EXPECT_EQ(event.view, button);
    }
    EXPECT_TRUE(button->lastExposureTime().has_value());
    sdk.setNeedForceExpose(button);
    EXPECT_FALSE(button->lastExposureTime().has_value());
}

TEST(TWTrackwell, PublicValuesAreFiledUnderTheirKeysAndBusinessValuesNeverOverride) {
    Recorder recorder;
    FullProvider provider;
    TWTrackwell sdk;
    sdk.startWithComponent(componentFor(recorder, &provider));
    sdk.reportWithEvent("jx_appin", {{"appid", "42"}}, nullptr);
    ASSERT_EQ(recorder.events.size(), 1u);
    const TRWReportEvent& event = recorder.events[0];
    EXPECT_EQ(event.params, (nlohmann::json{{"appid", "42"},
                                            {"biz", "b"},
                                            {"jx_guid", "guid"},
                                            {"jx_mainlogin", "UnLogged"},
                                            {"jx_appin_type", "0"},
                                            {"jx_appin_iscold", "0"}}));
    EXPECT_EQ(event.rawParams, (nlohmann::json{{"appid", "42"}}));
    EXPECT_EQ(event.eventAgingType, 1);
}

TEST(TWTrackwell, ElementParamsThatAreNotUtf8StillGoOut) {
    Recorder recorder;
    TWTrackwell sdk;
    sdk.startWithComponent(componentFor(recorder));
    auto view = std::make_shared<TWView>();
    view->tk_setElementParams()({{"name", std::string("a\xff")}});
    sdk.reportClickEventWithView(view);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].params.value("udf_kv", ""), "{\"name\":\"a\xEF\xBF\xBD\"}");
}

TEST(TWTrackwell, AgingTypeIsOneOnlyForTheCodesReportedAtOnce) {
    const std::pair<const char*, int> cases[] = {{"jx_act", 1},    {"jx_vst", 1}, {"jx_appin", 1},
                                                 {"jx_appout", 1}, {"jx_imp", 0}, {"show_app", 0}};
    for (const auto& [code, type] : cases) {
        EXPECT_EQ(TRWReportEvent::agingTypeForEvent(code), type) << code;
    }
}

TEST(TWTrackwell, ListenerHearsExposuresOnlyOfViewsWithTheCallbackOn) {
    Recorder recorder;
    TWTrackwell sdk;
    sdk.startWithComponent(componentFor(recorder));
    auto quiet = std::make_shared<TWView>();
    auto loud = std::make_shared<TWView>();
    loud->setTk_elementExposureCallbackEnabled(true);
    for (const auto& view : {quiet, loud}) {
        sdk.viewDidStartExposure(view);
        sdk.viewDidEndExposure(view, 250);
    }
    ASSERT_EQ(recorder.exposures.size(), 2u);
    EXPECT_EQ(recorder.exposures[0], std::make_pair(loud.get(), int64_t{-1}));
    EXPECT_EQ(recorder.exposures[1], std::make_pair(loud.get(), int64_t{250}));
}

TEST(TWTrackwell, DocumentPathDefaultsToTheDocumentsFolder) {
    qan::testsupport::TestRoot root;
    TWTrackwell sdk;
    EXPECT_EQ(sdk.documentPath(), qan::paths::home() / "Documents");
    sdk.setDocumentPath("/data/QANJX");
    EXPECT_EQ(sdk.documentPath(), "/data/QANJX");
}

TEST(TWTrackwell, StartingWithoutAComponentKeepsEventsHeld) {
    Recorder recorder;
    TWTrackwell sdk;
    sdk.startWithComponent(nullptr);
    EXPECT_FALSE(sdk.isStarted());
    sdk.reportWithEvent("held", {}, nullptr);
    sdk.startWithComponent(componentFor(recorder));
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].eventId, "held");
}

}  // namespace
