#include "StorvaneShell/QANDistributedNotificationManager.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace t = qan::ui::testing;
using namespace std::chrono_literals;
using Manager = QANDistributedNotificationManager;

class Recording : public QANDistributedNotificationStrategy {
  public:
    explicit Recording(std::vector<std::string>& seen, bool throws = false)
        : seen_(seen), throws_(throws) {}
    void handleNotificationWithUserInfo(const nlohmann::json& userInfo) override {
        seen_.push_back(userInfo.dump());
        if (throws_) throw std::runtime_error("boom");
    }

  private:
    std::vector<std::string>& seen_;
    bool throws_;
};

class NotificationDispatchTest : public ::testing::Test {
  protected:
    void deliver(const std::string& userInfo) {
        manager.handleDistributedNotification({Manager::kNotificationName, userInfo});
    }

    storvane::testing::StoreTestEnvironment env;
    Manager manager;
    std::vector<std::string> seen;
};

TEST_F(NotificationDispatchTest, Dispatch) {
    manager.registerStrategy(std::make_shared<Recording>(seen), "demo");
    struct Case {
        const char* userInfo;
        bool handled;
        int level;
        const char* logged;
    };
    const Case cases[] = {
        {"", false, 3, "收到分布式通知，但userInfo为空"},
        {"not json", false, 3, "收到分布式通知，但userInfo为空"},
        {R"({"market_main_window_shown":true})", false, 3, "收到分布式通知，但action为空"},
        {R"({"action":""})", false, 3, "收到分布式通知，但action为空"},
        {R"({"action":7})", false, 3, "收到分布式通知，但action为空"},
        {R"({"action":"nobody"})", false, 3, "未找到对应的处理策略，action: nobody"},
        {R"({"action":"demo","k":"v"})", true, 2, "策略处理完成，action: demo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userInfo);
        seen.clear();
        env.logs.reset();
        deliver(c.userInfo);
        EXPECT_TRUE(seen.empty()) << "strategies run after the dispatch has returned";
        t::processEvents();
        EXPECT_EQ(seen.size(), c.handled ? 1u : 0u);
        if (c.handled) {
            EXPECT_EQ(seen[0], R"({"action":"demo","k":"v"})");
        }
        EXPECT_TRUE(env.logs.contains(c.level, c.logged)) << env.logs.text();
    }
}

TEST_F(NotificationDispatchTest, ALaterRegistrationReplacesAndRemovalForgets) {
    std::vector<std::string> first;
    manager.registerStrategy(std::make_shared<Recording>(first), Manager::kLocalInstallAction);
    manager.registerStrategy(std::make_shared<Recording>(seen), Manager::kLocalInstallAction);
    deliver(R"({"action":"localinstall_window_show"})");
    t::processEvents();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(seen.size(), 1u);

    manager.removeStrategyForAction(Manager::kLocalInstallAction);
    deliver(R"({"action":"localinstall_window_show"})");
    t::processEvents();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(env.logs.contains(3, "未找到对应的处理策略，action: localinstall_window_show"));

    manager.registerStrategy(nullptr, "x");
    manager.registerStrategy(std::make_shared<Recording>(seen), "");
    manager.removeStrategyForAction("");
    EXPECT_TRUE(env.logs.contains(4, "注册策略失败：strategy或action为空"));
    EXPECT_TRUE(env.logs.contains(4, "移除策略失败：action为空"));
}

TEST_F(NotificationDispatchTest, AStrategyThatThrowsDoesNotStopLaterDeliveries) {
    manager.registerStrategy(std::make_shared<Recording>(seen, /*throws=*/true), "bad");
    deliver(R"({"action":"bad"})");
    deliver(R"({"action":"bad"})");
    t::processEvents();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(env.logs.contains(4, "策略处理异常，action: bad, exception: boom"));
}

TEST_F(NotificationDispatchTest, PostsReachTheManagerThroughTheDistributedCentre) {
    manager.registerStrategy(std::make_shared<Recording>(seen), "demo");
    auto& center = qan::notify::DistributedNotificationCenter::defaultCenter();
    auto token = center.addObserver(Manager::kNotificationName,
                                    [this](const qan::notify::DistributedNotification& n) {
                                        manager.handleDistributedNotification(n);
                                    });
    ASSERT_TRUE(center.post(Manager::kNotificationName, R"({"action":"demo"})"));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (seen.empty() && std::chrono::steady_clock::now() < deadline) t::processEvents();
    ASSERT_EQ(seen.size(), 1u) << "the post did not arrive within 5 s";
}

}  // namespace
