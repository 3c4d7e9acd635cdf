// How a batch of opened URLs sets the start type, and how batches are kept and dispatched.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvaneApp/AppDelegate.h"
#include "StorvaneApp/QANRoutes.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneCore/QANPseudoProtocol.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "StorvaneUpdates/UpdateUIManager.h"

namespace {

class CountingShell : public PlaceholderShell {
  public:
    void orderWindowFront() override { ++fronts; }
    int fronts = 0;
};

class OpenedURLsTest : public ::testing::Test {
  protected:
    OpenedURLsTest() {
        QANAppConfig::Environment config;
        config.publicStore = env.publicStore.get();
        config.defaults = &defaults;
        config.bundle = &bundle;
        config.compiledChannel = "2100200129";
        config.updateCrashReporterChannel = [](const std::optional<std::string>&) {};
        config.engineVersions = [] { return QANAppConfig::EngineVersions{}; };
        config.monotonicSeconds = [] { return 100.0; };
        QANAppConfig::setEnvironment(config);
        QANAppConfig::resetProcessValues();
        QANPseudoProtocol::resetProcessState();
    }
    ~OpenedURLsTest() override {
        QANRoutes::routes().removeAllRoutes();
        QANAppConfig::setEnvironment({});
        QANAppConfig::resetProcessValues();
        QANPseudoProtocol::resetProcessState();
        UpdateUIManager::sharedManager().reset();
    }

    std::pair<int64_t, int64_t> startTypeAfter(const std::vector<std::string>& urls, bool fromSelf,
                                               std::pair<int64_t, int64_t> before = {9, 9}) {
        QANAppConfig::setStartType(before.first == 9 ? 1 : before.first,
                                   before.second == 9 ? 1 : before.second);
        const StartTypeDecision decision = AppDelegate::decideStartType(urls, fromSelf);
        if (!decision.startType) return {QANAppConfig::startType(), QANAppConfig::callSubtype()};
        return {*decision.startType, *decision.callSubtype};
    }

    storvane::testing::StoreTestEnvironment env;
    QANStoreDefaults defaults{QANStoreDefaults::kDomain};
    QANMainBundle bundle{""};
};

TEST_F(OpenedURLsTest, StartTypesFromURLs) {
    using Pair = std::pair<int64_t, int64_t>;
    const Pair unchanged{1, 1};  // what the store had before the batch
    const struct {
        std::vector<std::string> urls;
        bool fromSelf;
        Pair expected;
    } cases[] = {
        {{}, false, {1, 3}},
        {{"file:///x/a.apk"}, false, {5, 4}},
        {{"file:///x/a.zip"}, false, {2, 5}},
        {{"file:///x/a.apk", "qan://cleanTool/show"}, false, {4, 7}},
        {{"qan://main/show?call_type=3&call_subtype=8"}, false, {3, 8}},
        {{"qan://main/show?call_type=9"}, false, {2, 5}},
        {{"qan://main/show?call_type=2&call_subtype=12"}, false, {2, 0}},
        {{"qan://main/show?call_type=2&call_subtype=-1"}, false, {2, 0}},
        {{"qan://main/show?call_type=1&call_type=4"}, false, {4, 0}},
        {{"qan://main/show?internal_route=1"}, false, unchanged},
        {{"qan://cleantool/show"}, false, {4, 7}},
        {{"qan://main/detail?package_name=a&reason=app_is_not_installed"}, false, {5, 6}},
        {{"qan://install/Applet?package_name=nv1"}, false, {5, 6}},
        {{"qan://main/show"}, false, {2, 5}},
        {{"qan://main/show"}, true, unchanged},
        {{"pavlow://app/x"}, false, {2, 5}},
        {{"pavlow://app/x"}, true, unchanged},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startTypeAfter(c.urls, c.fromSelf), c.expected)
            << (c.urls.empty() ? "(empty)" : c.urls.back()) << (c.fromSelf ? " from self" : "");
    }
    EXPECT_TRUE(env.logs.contains(3, "URL 声明的 call_type=9 越界，回退到 host 推断"));
    EXPECT_TRUE(env.logs.contains(3, "URL 声明的 call_subtype=12 越界，按未知处理"));
}

TEST_F(OpenedURLsTest, EarlyBatchesWaitAndAreDispatchedOnceInOrder) {
    std::vector<std::pair<std::string, RouteOrigin>> routed;
    for (const char* pattern : {"test/one", "test/two"}) {
        QANRoutes::routes().addRoute(pattern, [&routed](const RouteRequest& request) {
            routed.emplace_back(request.url.text, request.origin);
            return true;
        });
    }
    auto shellOwned = std::make_unique<CountingShell>();
    CountingShell* shell = shellOwned.get();
    AppDelegate delegate(std::move(shellOwned));
    std::vector<std::vector<std::string>> pseudo;
    auto listener = std::make_shared<QANPseudoProtocol::Listener>(
        [&pseudo](const std::vector<std::string>& urls) { pseudo.push_back(urls); });
    QANPseudoProtocol::addListener(listener);

    delegate.openURLs({"qan://test/one"}, false);
    delegate.openURLs({"qan://test/two?internal_route=1", "pavlow://app/x"}, true);
    EXPECT_TRUE(routed.empty()) << "nothing is handled before launching finished";
    EXPECT_EQ(delegate.pendingURLs().size(), 3u);
    EXPECT_EQ(QANAppConfig::startType(), 2) << "the start type is applied on arrival";

    delegate.processPendingURLs();
    ASSERT_EQ(routed.size(), 2u);
    EXPECT_EQ(routed[0], std::make_pair(std::string("qan://test/one"), RouteOrigin::OtherProcess));
    EXPECT_EQ(routed[1].second, RouteOrigin::ThisProcess);
    EXPECT_EQ(pseudo, (std::vector<std::vector<std::string>>{{"pavlow://app/x"}}));
    EXPECT_EQ(shell->fronts, 1);
    EXPECT_TRUE(delegate.pendingURLs().empty());
    delegate.processPendingURLs();
    EXPECT_EQ(routed.size(), 2u) << "handled exactly once";

    EXPECT_EQ(delegate.processURLs({"qan://test/one?silent=1"}, false), 1u);
    EXPECT_EQ(shell->fronts, 1) << "a silent batch does not bring the window forward";
}

TEST_F(OpenedURLsTest, BatchesDuringAnUpdateWindowAreDropped) {
    AppDelegate delegate(std::make_unique<CountingShell>());
    QANAppConfig::setStartType(1, 3);
    UpdateUIManager::sharedManager().setCurrentUIPhase(2);
    delegate.openURLs({"qan://main/show?call_type=4&call_subtype=7"}, false);
    EXPECT_TRUE(delegate.pendingURLs().empty());
    EXPECT_EQ(QANAppConfig::startType(), 1);
    EXPECT_TRUE(env.logs.contains(3, "当前更新ui状态为:2，不响应外call。"));
}

}  // namespace
