#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ReportRecorder.h"
#include "StoreTestEnvironment.h"
#include "StorvaneCore/EngineIsDeadReporter.h"
#include "StorvaneCore/QANAppActiveRepoter.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/QANAppItemReport.h"
#include "StorvaneCore/QANHeartbeatReporter.h"
#include "StorvaneCore/QANInstalledAppListReporter.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/lifecycle/notifications.h"
#include "qan/notify/notification_center.h"

namespace {

using namespace std::chrono_literals;
using storvane::testing::ReportRecorder;
using storvane::testing::StoreTestEnvironment;
using Codes = std::vector<std::string>;

// A device-id service whose id and answers the test controls; answers run on `queue`.
struct FakeSentu {
    explicit FakeSentu(qan::dispatch::Queue& queue) : queue(queue) {}
    QANSentuSource source() {
        return {[this] { return current; },
                [this](QANSentuSource::Answer answer) { pending.push_back(std::move(answer)); }};
    }
    // Answers every waiting fetch with `id`, on the queue.
    void answer(const std::string& id) {
        current = id;
        auto waiting = std::move(pending);
        pending.clear();
        for (auto& reply : waiting) queue.async([reply, id] { reply(id); });
    }
    qan::dispatch::Queue& queue;
    std::string current;
    std::vector<QANSentuSource::Answer> pending;
};

class LifecycleTest : public ::testing::Test {
  protected:
    ~LifecycleTest() override {
        QANAppConfig::setEnvironment({});
        QANAppConfig::resetProcessValues();
    }
    StoreTestEnvironment env;
    ReportRecorder events;
    qan::dispatch::SerialQueue main{"test.main"};
    FakeSentu sentu{main};
};

TEST_F(LifecycleTest, HeartbeatOnceAtStartThenEveryInterval) {
    QANHeartbeatReporter heartbeat({events.sink(), sentu.source(), &main, 100ms});
    sentu.current = std::string(36, 'a');
    main.sync([&] {
        heartbeat.startHeartbeatReporting();
        heartbeat.startHeartbeatReporting();
    });
    EXPECT_EQ(events.codes(), Codes{"heartbeat_market"}) << "one immediate heartbeat";
    EXPECT_TRUE(env.logs.contains(3, "心跳上报已启动，无需重复启动"));
    EXPECT_TRUE(events.last("heartbeat_market").params.is_null()) << "an empty map: no parameters";
    ASSERT_TRUE(StoreTestEnvironment::waitFor([&] { return events.codes().size() >= 3; }));
    main.sync([&] { heartbeat.stopHeartbeatReporting(); });
    const std::size_t stopped = events.codes().size();
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(events.codes().size(), stopped) << "one timer, stopped";

    main.sync([&] {
        heartbeat.setCustomParamsBlock([](nlohmann::json& p) { p["bandwidth_level"] = 2; });
        heartbeat.startHeartbeatReporting();
    });
    EXPECT_EQ(events.events().back().params, (nlohmann::json{{"bandwidth_level", 2}}));
    main.sync([&] { heartbeat.stopHeartbeatReporting(); });
}

TEST_F(LifecycleTest, HeartbeatWaitsForOneDeviceIdFetch) {
    QANHeartbeatReporter heartbeat({events.sink(), sentu.source(), &main, 1h});
    main.sync([&] { heartbeat.startHeartbeatReporting(); });
    EXPECT_TRUE(events.codes().empty());
    sentu.answer("");  // the service found none: sent anyway
    main.sync([] {});
    EXPECT_EQ(events.codes(), Codes{"heartbeat_market"});
    EXPECT_TRUE(env.logs.contains(2, "Sentu 拉取后 sentu36 仍为空，按兜底上报心跳"));
    main.sync([&] { heartbeat.stopHeartbeatReporting(); });
}

class ActiveTest : public LifecycleTest {
  protected:
    ActiveTest() {
        QANAppConfig::Environment config;
        config.publicStore = env.publicStore.get();
        config.monotonicSeconds = [] { return 100.0; };
        QANAppConfig::setEnvironment(config);
        QANAppConfig::resetProcessValues();
    }
    QANAppActiveRepoter::Environment activeEnv(std::chrono::milliseconds wait) {
        QANAppActiveRepoter::Environment e;
        e.report = events.sink();
        e.sentu = sentu.source();
        e.mainQueue = &main;
        e.sentuWait = wait;
        e.absoluteNow = [this] { return now; };
        e.shouldTreatAsPlainWarmStart = [this] { return warmStart; };
        e.refreshReportSession = [this] { return "S" + std::to_string(++sessions); };
        return e;
    }
    double now = 800000000.0;
    bool warmStart = false;
    int sessions = 0;
};

TEST_F(ActiveTest, OneActiveEventWhetherTheIdOrTheTimeOutComesFirst) {
    {
        QANAppActiveRepoter active(activeEnv(150ms));
        main.sync([&] { active.startActiveReport(); });
        EXPECT_TRUE(active.waitForSentu());
        ASSERT_TRUE(StoreTestEnvironment::waitFor([&] { return !events.codes().empty(); }));
        sentu.answer("late");  // after the time-out: nothing more
        std::this_thread::sleep_for(50ms);
        main.sync([] {});
        EXPECT_EQ(events.codes(), Codes{"show_market"});
        EXPECT_TRUE(events.last("show_market").immediately);
        EXPECT_TRUE(env.logs.contains(2, "Sentu 等待超时（5秒），执行兜底上报"));
    }
    events.clear();
    sentu.current.clear();
    {
        QANAppActiveRepoter active(activeEnv(300ms));
        main.sync([&] { active.startActiveReport(); });
        sentu.answer(std::string(36, 'b'));
        ASSERT_TRUE(StoreTestEnvironment::waitFor([&] { return !events.codes().empty(); }));
        std::this_thread::sleep_for(400ms);  // past the time-out
        main.sync([] {});
        EXPECT_EQ(events.codes(), Codes{"show_market"});
    }
}

TEST_F(ActiveTest, ResignThenBecomeKeyAgain) {
    sentu.current = std::string(36, 'c');
    QANAppActiveRepoter active(activeEnv(5s));
    main.sync([&] { active.startActiveReport(); });
    now += 2.5;
    main.sync([&] { active.pauseActiveReport(); });
    main.sync([&] { active.pauseActiveReport(); });  // no open period: nothing
    warmStart = true;
    main.sync([&] { active.continueActiveReport(); });
    EXPECT_EQ(events.codes(), (Codes{"show_market", "market_exit_event", "show_market"}));
    EXPECT_EQ(events.last("market_exit_event").params,
              (nlohmann::json{{"duration_of_stay", 2500}}));
    EXPECT_EQ(sessions, 2) << "each active event refreshes the report session";
    EXPECT_EQ(QANAppConfig::startType(), 1);
    EXPECT_EQ(QANAppConfig::callSubtype(), 1) << "a plain warm start";
    EXPECT_TRUE(env.logs.contains(2,
                                  "[show_market] market_session_id=S2 call_type=1/直接打开市场 "
                                  "call_subtype=1/Dock热启"));

    now += 1;
    main.sync([&] { active.stopActiveReport(); });
    main.sync([&] { active.continueActiveReport(); });
    main.sync([&] { active.stopActiveReport(); });
    EXPECT_EQ(events.codes(),
              (Codes{"show_market", "market_exit_event", "show_market", "market_exit_event"}));
    EXPECT_EQ(events.last("market_exit_event").params["duration_of_stay"], 1000);
}

TEST_F(ActiveTest, ANegativeStayIsZero) {
    sentu.current = "id";
    QANAppActiveRepoter active(activeEnv(5s));
    main.sync([&] { active.startActiveReport(); });
    now -= 10;
    EXPECT_EQ(active.durationOfStay(), 0);
    EXPECT_TRUE(env.logs.contains(3, "计算时长异常（负数）"));
}

class InstalledListTest : public LifecycleTest {
  protected:
    InstalledListTest() {
        for (int i = 0; i < 25; ++i) {
            env.writeBundle("App" + std::to_string(i) + ".app",
                            {{"CFBundleIdentifier", "com.example.app" + std::to_string(100 + i)},
                             {"CFBundleName", "App" + std::to_string(i)},
                             {"QANGameType", int64_t{i == 0 ? 21 : 0}}},
                            env.root.path() / "Applications");
        }
    }
    std::unique_ptr<QANInstalledAppListReporter> make() {
        QANInstalledAppListReporter::Environment e;
        e.report = events.sink();
        e.switchOn = [this] { return switchOn; };
        e.remoteGenTime = [this] { return remote; };
        e.defaults = &defaults;
        e.monitor = &monitor;
        e.generateGenTime = [this] { return genTime; };
        e.now = [this] { return clock; };
        e.batchSpacing = 30ms;
        return std::make_unique<QANInstalledAppListReporter>(e);
    }
    void runAndWait(QANInstalledAppListReporter& reporter) {
        reporter.startReportIfNeeded();
        reporter.flush();
        ASSERT_TRUE(StoreTestEnvironment::waitFor([&] { return !reporter.isReporting(); }));
    }
    QANStoreDefaults defaults{QANStoreDefaults::kDomain};
    QANDmgStateMonitor monitor{env.root.path() / "Applications"};
    bool switchOn = true;
    std::string remote;
    std::string genTime = "20260527120000";
    double clock = 1000;
};

TEST_F(InstalledListTest, TheListGoesInBatchesOfTen) {
    auto reporter = make();
    runAndWait(*reporter);
    EXPECT_TRUE(events.codes().empty()) << "the scan has not finished";
    EXPECT_TRUE(env.logs.contains(2, "应用列表扫描未完成，跳过本次上报（下次冷启重试）"));

    monitor.loadInstalledApps();
    runAndWait(*reporter);
    const auto batches = events.events();
    ASSERT_EQ(batches.size(), 3u);
    std::size_t apps = 0;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const nlohmann::json& p = batches[i].params;
        EXPECT_EQ(batches[i].code, "qan_mac_application_local_install");
        EXPECT_EQ(p["curr_batch"], i + 1);
        EXPECT_EQ(p["batch_count"], 3);
        EXPECT_EQ(p["app_count"], 25);
        EXPECT_EQ(p["generation_time"], "20260527120000");
        const nlohmann::json list = nlohmann::json::parse(p["installed_list"].get<std::string>());
        apps += list.size();
        EXPECT_EQ(list.size(), i < 2 ? 10u : 5u);
    }
    EXPECT_EQ(apps, 25u);
    const nlohmann::json first =
        nlohmann::json::parse(batches[0].params["installed_list"].get<std::string>())[0];
    EXPECT_EQ(first, (nlohmann::json{{"pkgname", "com.example.app100"},
                                     {"app_name", "App0"},
                                     {"version_name", "Unknown"},
                                     {"game_type", 21}}));
    EXPECT_EQ(defaults.stringForKey(QANInstalledAppListReporter::kReportedGenTimeKey),
              "20260527120000");
}

TEST_F(InstalledListTest, ANewerRemoteGenerationTimeSendsTheListAgain) {
    monitor.loadInstalledApps();
    defaults.setString("20260527120000", QANInstalledAppListReporter::kReportedGenTimeKey);
    auto reporter = make();
    for (const std::string value : {"", "20260527120000", "20260401000000"}) {
        remote = value;
        runAndWait(*reporter);
        EXPECT_TRUE(events.codes().empty()) << value;
    }
    remote = "20260601000000";
    genTime = "20260601080000";
    runAndWait(*reporter);
    EXPECT_EQ(events.codes().size(), 3u);
    EXPECT_EQ(defaults.stringForKey(QANInstalledAppListReporter::kReportedGenTimeKey),
              "20260601080000");

    events.clear();
    switchOn = false;
    defaults.removeObjectForKey(QANInstalledAppListReporter::kReportedGenTimeKey);
    runAndWait(*reporter);
    EXPECT_TRUE(events.codes().empty());
    EXPECT_TRUE(env.logs.contains(2, "采集开关已关闭，跳过上报"));
}

TEST_F(InstalledListTest, ADayAfterTheLastCheckAnActivationChecksAgain) {
    monitor.loadInstalledApps();
    auto reporter = make();
    clock += 3600;
    qan::notify::NotificationCenter::defaultCenter().post(
        qan::lifecycle::NSApplicationDidBecomeActiveNotification);
    reporter->flush();
    EXPECT_TRUE(events.codes().empty()) << "an hour is too soon";
    clock += 86400;
    qan::notify::NotificationCenter::defaultCenter().post(
        qan::lifecycle::NSApplicationDidBecomeActiveNotification);
    reporter->flush();
    ASSERT_TRUE(StoreTestEnvironment::waitFor([&] { return events.codes().size() == 3; }));
}

TEST(EngineIsDeadReporter, ReportsTheEngineKill) {
    StoreTestEnvironment env;
    ReportRecorder events;
    EngineIsDeadReporter(events.sink()).doEngineIsDeadReport();
    ASSERT_EQ(events.codes(), Codes{"engine_is_dead"});
    EXPECT_TRUE(events.events()[0].params.is_null());
    EXPECT_FALSE(events.events()[0].immediately);
    EXPECT_TRUE(env.logs.contains(2, "上报引擎挂起退出事件"));
}

TEST(QANAppItemReport, Parameters) {
    const struct {
        QANAppItem item;
        nlohmann::json params;
    } cases[] = {
        {{7, "com.a", "A", 1, -1},
         {{"appid", 7},
          {"pkgname", "com.a"},
          {"appname", "A"},
          {"game_type", 1},
          {"app_category", "软件"},
          {"format_type", "apk"}}},
        {{std::nullopt, "com.b", std::nullopt, 23, 5},
         {{"pkgname", "com.b"},
          {"game_type", 23},
          {"app_category", "游戏"},
          {"format_type", "exe"}}},
        {{std::nullopt, "com.velmora.macexe.x", std::nullopt, std::nullopt, std::nullopt},
         {{"pkgname", "com.velmora.macexe.x"}, {"app_category", "游戏"}, {"format_type", "exe"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(QANAppItemReport::reportParams(c.item), c.params);
}

}  // namespace
