// Desktop notifications against a fake notification service on a private session bus: the
// delay before each one, the service's answer as permission, clicks routed to their handlers,
// and only the service's own reports counted.

#include "StorvaneNotifications/NotificationCenter.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FakeNotificationService.h"
#include "StoreTestEnvironment.h"
#include "StorvaneNotifications/QANLoginManager.h"
#include "qan/dispatch/main_loop.h"
#include "qan/testsupport/eventually.h"
#include "qan/testsupport/private_session_bus.h"

namespace {

using nlohmann::json;
using notification_test::FakeNotificationService;
using storvane::testing::StoreTestEnvironment;

// Runs the main loop until `done` holds.
bool drainUntil(const std::function<bool()>& done) {
    return qan::testsupport::eventually([&] {
        qan::dispatch::mainLoop().runUntilIdle();
        return done();
    });
}

// Runs the main loop a little, for what must not happen.
void drainFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        qan::dispatch::mainLoop().runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class NotificationCenterTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(bus_.ready()) << bus_.error(); }
    void TearDown() override {
        center_.reset();
        qan::dispatch::mainLoop().runUntilIdle();
    }

    std::unique_ptr<FakeNotificationService> startService() {
        auto service = std::make_unique<FakeNotificationService>(bus_.address());
        EXPECT_TRUE(service->ready()) << "the fake service could not take its name";
        return service;
    }

    StoreTestEnvironment env_;
    qan::testsupport::PrivateSessionBus bus_{env_.root.path()};
    std::unique_ptr<NotificationCenter> center_ = std::make_unique<NotificationCenter>();
};

TEST_F(NotificationCenterTest, PermissionIsTheServiceAnswering) {
    center_->requestAuthorization();
    ASSERT_TRUE(drainUntil([&] { return env_.logs.contains(3, "[通知中心] 通知权限未开启"); }));
    EXPECT_FALSE(center_->isAuthorized());

    auto service = startService();
    center_->requestAuthorization();
    ASSERT_TRUE(drainUntil([&] { return center_->isAuthorized(); }));
    EXPECT_EQ(service->informationRequests(), 1);
    EXPECT_TRUE(env_.logs.contains(2, "[通知中心] 通知权限已授权"));
}

TEST_F(NotificationCenterTest, EachNotificationWaitsForItsDelay) {
    auto service = startService();
    const struct {
        double delay;
        double atLeast;
        const char* title;
    } cases[] = {{0, 0.5, "zero"}, {-2, 0.5, "negative"}, {1.2, 1.2, "later"}};
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases)
        center_->showNotificationWithTitle(c.title, "body", c.delay, nullptr);
    ASSERT_TRUE(service->waitForShown(3));
    for (const auto& shown : service->shown()) {
        for (const auto& c : cases) {
            if (shown.summary != c.title) continue;
            const double after = std::chrono::duration<double>(shown.at - start).count();
            EXPECT_GE(after, c.atLeast) << c.title;
            EXPECT_LT(after, c.atLeast + 2.0) << c.title;
        }
        EXPECT_EQ(shown.appName, "Qandor");
        EXPECT_EQ(shown.body, "body");
        EXPECT_EQ(shown.actions, (std::vector<std::string>{"default", ""}));
        EXPECT_EQ(shown.soundName, "message-new-instant");
    }
}

TEST_F(NotificationCenterTest, AClickReachesItsOwnHandlerOnceThenTheFallback) {
    auto service = startService();
    std::vector<json> own, fallback;
    std::optional<std::optional<QANError>> result;
    center_->showNotificationWithTitle(
        "预约游戏已上线", std::nullopt, 0, json{{"pkg", "com.example.game"}},
        [&](const json& info) { own.push_back(info); },
        [&](const std::optional<QANError>& error) { result = error; });
    ASSERT_TRUE(drainUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_TRUE(env_.logs.contains(2, "[通知中心] 通知已添加，identifier: notify_"));
    const auto shown = service->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].body, "") << "a missing body is posted empty";
    EXPECT_EQ(center_->pendingCount(), 1u);

    center_->setNotificationClickHandler([&](const json& info) { fallback.push_back(info); });
    // The service's click, and a second one before it closed the notification.
    center_->didReceiveNotificationResponse(shown[0].id);
    center_->didReceiveNotificationResponse(shown[0].id);
    EXPECT_EQ(own, (std::vector<json>{json{{"pkg", "com.example.game"}}}));
    EXPECT_EQ(fallback, (std::vector<json>{json{{"pkg", "com.example.game"}}}));
    EXPECT_EQ(center_->pendingCount(), 0u);
}

TEST_F(NotificationCenterTest, ClicksComeFromTheServiceOnly) {
    auto service = startService();
    std::vector<json> clicks;
    center_->setNotificationClickHandler([&](const json& info) { clicks.push_back(info); });
    center_->showNotificationForQt(nullptr, nullptr, NotificationCenter::kQtIdentifier, 0, nullptr);
    ASSERT_TRUE(service->waitForShown(1));
    const uint32_t id = service->shown()[0].id;
    EXPECT_EQ(service->shown()[0].summary, "");

    ASSERT_TRUE(FakeNotificationService::clickAsImposter(bus_.address(), id));
    drainFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(clicks.empty()) << "another connection's report was taken for a click";

    service->click(id);
    ASSERT_TRUE(drainUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks, (std::vector<json>{json{{"identifier", "qt_notification"}}}));
    // The service closed it after the click: nothing is kept for it any more.
    ASSERT_TRUE(drainUntil([&] { return center_->pendingCount() == 0; }));
    center_->didReceiveNotificationResponse(id);
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(NotificationCenterTest, AClickWithoutAnyHandlerIsDropped) {
    auto service = startService();
    center_->showNotificationWithTitle("t", "b", 0, json{{"k", "v"}});
    ASSERT_TRUE(service->waitForShown(1));
    ASSERT_TRUE(drainUntil([&] { return center_->pendingCount() == 1; }));
    service->click(service->shown()[0].id);
    ASSERT_TRUE(drainUntil([&] { return center_->pendingCount() == 0; }));
    EXPECT_TRUE(env_.logs.contains(2, "[通知中心] 通知被点击"));
}

TEST_F(NotificationCenterTest, ARefusedOrMissingServiceIsReportedAndNothingIsKept) {
    std::vector<std::optional<QANError>> results;
    auto record = [&](const std::optional<QANError>& error) { results.push_back(error); };
    // No service on the bus.
    center_->showNotificationWithTitle("a", "b", 0, nullptr, nullptr, record);
    ASSERT_TRUE(drainUntil([&] { return results.size() == 1; }));
    // A service that refuses.
    auto service = startService();
    service->setFailing(true);
    center_->showNotificationWithTitle("a", "b", 0, nullptr, nullptr, record);
    ASSERT_TRUE(drainUntil([&] { return results.size() == 2; }));
    for (const auto& error : results) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, NotificationCenter::kErrorDomain);
    }
    EXPECT_NE(results[1]->message.find("notifications are off"), std::string::npos);
    EXPECT_EQ(center_->pendingCount(), 0u);
    EXPECT_TRUE(env_.logs.contains(4, "[通知中心] 通知注册失败："));
}

TEST_F(NotificationCenterTest, TheCEntryPostsThroughTheSharedCentre) {
    auto service = startService();
    std::vector<json> clicks;
    NotificationCenter::shared().setNotificationClickHandler(
        [&](const json& info) { clicks.push_back(info); });
    showQtNotification("标题", "内容", 0, "{\"page\":1}");
    ASSERT_TRUE(service->waitForShown(1));
    EXPECT_EQ(service->shown()[0].summary, "标题");
    service->click(service->shown()[0].id);
    const bool clicked = drainUntil([&] { return !clicks.empty(); });
    NotificationCenter::shared().setNotificationClickHandler(nullptr);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicks[0], (json{{"identifier", "qt_notification"}, {"payload", "{\"page\":1}"}}));
    QANLoginManager::sharedManager().setLoginInfoFromH5(json{{"openId", "x"}});
}

}  // namespace
