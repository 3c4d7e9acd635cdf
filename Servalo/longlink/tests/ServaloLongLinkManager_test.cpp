#include "Servalo/LongLink/ServaloLongLinkManager.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CorvexTesting/FakeLongLink.h"
#include "QANLongLink/QANLongLink.h"
#include "Servalo/LongLink/ServaloPushForwarder.h"
#include "log_recorder.h"
#include "message_center_fixture.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/distributed_notification_center.h"

namespace servalo::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kTag = "ServaloLongLink";
const std::string kGuid = "0123456789abcdef0123456789abcdef0123";

// Runs the main queue, where the link works, until `done` holds; false when the bound ran out.
bool pumpUntil(const std::function<bool()>& done) {
    const auto bound = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        qan::dispatch::mainLoop().runUntilIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > bound) return false;
        std::this_thread::sleep_for(2ms);
    }
}

// What the manager reads and reports, changeable while it runs.
struct World {
    std::mutex mutex;
    double debugHeartInterval = -1;
    json envInfo = {{"is_auto_pre_download", 1}, {"marker", "servalo-test"}};
    std::function<json()> baseParams = [] { return json{{"base", "yes"}}; };
    std::string guid = kGuid;
    std::vector<std::pair<std::string, json>> reports;

    std::vector<std::pair<std::string, json>> reported() {
        std::lock_guard lock(mutex);
        return reports;
    }
};

class LongLinkManagerTest : public MessageCenterTest {
  protected:
    LongLinkManagerTest() {
        QANLongLinkEnvironment linkEnv;
        linkEnv.sentu36 = [] { return kGuid; };
        linkEnv.openId = [] { return std::string(); };
        linkEnv.jsonCmdEnvType = [] { return uint64_t{0}; };
        linkEnv.jsonCmdHeaders = [](const json&) {
            return QANMacHttpHeaders{{"Content-Type", "application/json"}};
        };
        linkEnv.closeRebuildDelay = 100ms;
        linkEnv.idleTimeout = 10s;
        link_ = std::make_unique<QANLongLink>(std::move(linkEnv));
        QANLongLinkSettings settings;
        settings.secure = false;
        settings.releaseHost = fake_.host();
        settings.testHost = fake_.host();
        link_->setSettings(settings);

        manager_ = makeManager();
    }

    ~LongLinkManagerTest() override {
        manager_.reset();
        link_.reset();
        forwarder_.setCenter(nullptr);
        qan::dispatch::mainLoop().runUntilIdle();
    }

    // A manager on the fake's link that reads and reports through `world_`.
    std::shared_ptr<ServaloLongLinkManager> makeManager() {
        ServaloLongLinkManager::Environment env;
        env.link = link_.get();
        env.forwarder = &forwarder_;
        env.notifications = &notifications_;
        auto world = world_;
        env.envInfo = [world] {
            std::lock_guard lock(world->mutex);
            return world->envInfo;
        };
        env.debugHeartInterval = [world] {
            std::lock_guard lock(world->mutex);
            return world->debugHeartInterval;
        };
        env.reportBaseParams = [world] { return world->baseParams(); };
        env.sentu36 = [world] { return world->guid; };
        env.report = [world](const std::string& code, const json& data) {
            std::lock_guard lock(world->mutex);
            world->reports.emplace_back(code, data);
        };
        return ServaloLongLinkManager::create(std::move(env));
    }

    void setDebugHeartInterval(double seconds) {
        std::lock_guard lock(world_->mutex);
        world_->debugHeartInterval = seconds;
    }
    size_t logCount(QANMacLogLevel level, const std::string& message) const {
        size_t count = 0;
        for (const auto& line : log_.lines(kTag))
            if (line.level == level && line.message == message) ++count;
        return count;
    }

    LogRecorder log_;
    FakeLongLink fake_;
    std::shared_ptr<World> world_ = std::make_shared<World>();
    ServaloPushForwarder forwarder_;
    qan::notify::DistributedNotificationCenter notifications_;
    std::unique_ptr<QANLongLink> link_;
    std::shared_ptr<ServaloLongLinkManager> manager_;
};

TEST_F(LongLinkManagerTest, PushReachesTheStoreStartedInTheBackground) {
    manager_->startWithMessageCenter(center_.get());
    EXPECT_TRUE(log_.logged(kTag, QANMacLogLevelInfo, "长连接已启动，延迟 1000ms 建连"));
    ASSERT_TRUE(pumpUntil([&] { return !fake_.snapshot().texts().empty(); }));

    // The connection message carries the environment the manager supplied.
    const json connect = json::parse(fake_.snapshot().texts().front());
    EXPECT_EQ(connect["attr"]["env_info"].value("marker", ""), "servalo-test");

    ASSERT_TRUE(fake_.push(R"({"Ret":0,"Items":[{"TaskId":"p1","BusinessId":"b1","Type":2}]})"));
    ASSERT_TRUE(pumpUntil([&] { return storeLaunches_ == 1; }));
    EXPECT_TRUE(log_.logged(kTag, QANMacLogLevelInfo, "收到推送 taskId=p1 businessId=b1"));

    auto store = registered("appstore");
    auto event = store->readAction(ServaloPushForwarder::kAction);
    ASSERT_TRUE(event);
    const json pushed = json::parse(event->at("info").at("push_item").get<std::string>());
    EXPECT_EQ(pushed.value("TaskId", ""), "p1");
    EXPECT_EQ(pushed.value("BusinessId", ""), "b1");
    EXPECT_EQ(pushed.value("Type", 0), 2);
}

TEST_F(LongLinkManagerTest, DestroyedManagerLeavesTheLinkWorkingWithoutIt) {
    manager_->startWithMessageCenter(center_.get());
    ASSERT_TRUE(pumpUntil([&] { return fake_.snapshot().texts().size() == 1; }));
    manager_.reset();

    std::vector<std::string> seen;
    auto receiver = std::make_shared<const QANLongLink::WSReceiver>(
        [&](const TaskMessageReponseItem& item) { seen.push_back(item.taskId.value_or("")); });
    link_->addWSReceiver(receiver);
    ASSERT_TRUE(fake_.push(R"({"Ret":0,"Items":[{"TaskId":"after"}]})"));
    ASSERT_TRUE(pumpUntil([&] { return !seen.empty(); }));
    link_->removeWSReceiver(receiver);
    EXPECT_FALSE(log_.logged(kTag, QANMacLogLevelInfo, "收到推送 taskId=after businessId=(null)"));

    // The acknowledgement still carries the environment, with nobody left to report it.
    std::optional<json> acknowledgement;
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& text : fake_.snapshot().texts()) {
            const json message = json::parse(text);
            if (message.value("type", 0) == 6) acknowledgement = message;
        }
        return acknowledgement.has_value();
    }));
    EXPECT_EQ((*acknowledgement)["callback"].value("task_id", ""), "after");
    EXPECT_EQ((*acknowledgement)["attr"]["env_info"].value("marker", ""), "servalo-test");
    EXPECT_EQ(world_->reported().size(), 1u);
    EXPECT_EQ(storeLaunches_, 0);
}

TEST_F(LongLinkManagerTest, OnlyTheFirstStartWithACentreCounts) {
    manager_->startWithMessageCenter(nullptr);
    EXPECT_TRUE(log_.logged(kTag, QANMacLogLevelError, "MessageCenter 为空，长连接不启动"));
    EXPECT_FALSE(manager_->started());
    EXPECT_FALSE(link_->started());

    manager_->startWithMessageCenter(center_.get());
    manager_->startWithMessageCenter(center_.get());
    EXPECT_TRUE(manager_->started());
    EXPECT_TRUE(link_->started());
    EXPECT_EQ(logCount(QANMacLogLevelWarn, "长连接已启动，忽略重复调用"), 1u);
    EXPECT_EQ(logCount(QANMacLogLevelInfo, "长连接已启动，延迟 1000ms 建连"), 1u);
}

TEST_F(LongLinkManagerTest, DebugHeartIntervalAppliesOnlyWhenPositive) {
    manager_->startWithMessageCenter(center_.get());
    EXPECT_EQ(link_->heartInterval(), QANLongLink::kDefaultHeartInterval);
    EXPECT_TRUE(log_.logged(kTag, QANMacLogLevelInfo, "未设定心跳间隔，沿用 SDK 默认值 300s"));

    struct Step {
        double debugValue;
        std::string logLine;  // what the notification leads to
        double interval;
    };
    const std::vector<Step> steps = {
        {30, "应用 Debug 面板设定的心跳间隔：30s", 30},
        {0, "未设定心跳间隔，沿用 SDK 默认值 30s", 30},
        {-5, "未设定心跳间隔，沿用 SDK 默认值 30s", 30},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.debugValue);
        setDebugHeartInterval(step.debugValue);
        const size_t before = logCount(QANMacLogLevelInfo, step.logLine);
        ASSERT_TRUE(notifications_.post(QANLongLinkHeartIntervalChangedNotification));
        ASSERT_TRUE(pumpUntil([&] { return logCount(QANMacLogLevelInfo, step.logLine) > before; }));
        EXPECT_EQ(link_->heartInterval(), step.interval);
    }
}

TEST_F(LongLinkManagerTest, PreDownloadSwitchIsReportedOncePerChange) {
    struct Step {
        json envInfo;
        std::optional<int> firstReport;  // nothing: no report
        std::string logLine;
    };
    const std::vector<Step> steps = {
        {{{"is_auto_pre_download", 1}}, 1, "上行开关值变化，已上报 (首次) → 1"},
        {{{"is_auto_pre_download", 1}}, std::nullopt, ""},
        {{{"is_auto_pre_download", "0"}}, std::nullopt, ""},
        {{{"other", 0}}, std::nullopt, ""},
        {json::array({0}), std::nullopt, ""},
        {{{"is_auto_pre_download", 0}}, 0, "上行开关值变化，已上报 1 → 0"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.envInfo.dump());
        const auto before = world_->reported().size();
        manager_->reportAutoPreDownloadIfChanged(step.envInfo);
        const auto reports = world_->reported();
        if (!step.firstReport) {
            EXPECT_EQ(reports.size(), before);
            continue;
        }
        ASSERT_EQ(reports.size(), before + 1);
        EXPECT_EQ(reports.back().first, "auto_pre_download_uplink");
        const json& data = reports.back().second;
        EXPECT_EQ(data["is_auto_pre_download"], step.envInfo["is_auto_pre_download"]);
        EXPECT_EQ(data["is_first_report"], *step.firstReport);
        EXPECT_TRUE(log_.logged(kTag, QANMacLogLevelInfo, step.logLine));
    }
}

TEST_F(LongLinkManagerTest, ReportCarriesBaseParametersAndDeviceIdentifier) {
    struct Case {
        const char* name;
        std::function<json()> baseParams;
        std::string guid;
        json expected;
    };
    const std::vector<Case> cases = {
        {"all present",
         [] {
             return json{{"base", "yes"}};
         },
         kGuid,
         {{"base", "yes"},
          {"is_auto_pre_download", 1},
          {"is_first_report", 1},
          {"jx_guid", kGuid}}},
        {"no identifier",
         [] {
             return json{{"base", "yes"}};
         },
         "",
         {{"base", "yes"}, {"is_auto_pre_download", 1}, {"is_first_report", 1}}},
        {"base not an object",
         [] { return json("text"); },
         "",
         {{"is_auto_pre_download", 1}, {"is_first_report", 1}}},
        {"base fails",
         []() -> json { throw std::runtime_error("no hardware facts"); },
         "",
         {{"is_auto_pre_download", 1}, {"is_first_report", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(world_->mutex);
            world_->baseParams = c.baseParams;
            world_->guid = c.guid;
            world_->reports.clear();
        }
        // A fresh manager: the first value it sees is always reported.
        auto manager = makeManager();
        manager->reportAutoPreDownloadIfChanged({{"is_auto_pre_download", 1}});
        const auto reports = world_->reported();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports.front().second, c.expected);
    }
}

}  // namespace
}  // namespace servalo::testing
