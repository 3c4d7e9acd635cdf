#include "Servalo/Report/ServaloHeartbeatReporter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "qan/dispatch/serial_queue.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/testsupport/test_root.h"
#include "ziriz/ZirizReport.h"

namespace servalo::report {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class HeartbeatReporter : public ::testing::Test {
  protected:
    template <typename F>
    auto locked(F f) {
        std::lock_guard lock(mutex_);
        return f();
    }

    void writeStorePlist(const std::string& shortVersion, const std::string& build) {
        std::filesystem::create_directories(plist_.parent_path());
        std::ofstream(plist_)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
               "<dict><key>CFBundleShortVersionString</key><string>"
            << shortVersion << "</string><key>CFBundleVersion</key><string>" << build
            << "</string></dict></plist>\n";
    }

    StoreVersionSource versions() {
        StoreVersionSource s;
        s.infoPlist = plist_;
        s.publicString = [](const std::string&) { return std::nullopt; };
        return s;
    }

    ServaloHeartbeatReporter::Environment environment() {
        ServaloHeartbeatReporter::Environment env;
        env.versions = versions();
        env.sentu36 = [this] { return locked([&] { return sentu36_; }); };
        env.sentu16 = [this] { return locked([&] { return sentu16_; }); };
        env.fetchSentu = [this](std::function<void(const std::string&)> done) {
            locked([&] {
                pendingFetch_ = std::move(done);
                return 0;
            });
        };
        env.baseParams = [] { return json{{"build_type", "release"}, {"appname", "base"}}; };
        env.report = [this](const std::string& code, const json& data) {
            locked([&] {
                reports_.push_back({{"code", code}, {"data", data}});
                return 0;
            });
            changed_.notify_all();
        };
        env.setAppVersion = [this](const std::string& v) {
            locked([&] {
                versionsSet_.push_back(v);
                return 0;
            });
        };
        env.log = [this](const std::string& line) {
            locked([&] {
                logs_.push_back(line);
                return 0;
            });
        };
        env.queue = &queue_;
        env.interval = 1h;
        return env;
    }

    void start(ServaloHeartbeatReporter& reporter) {
        queue_.sync([&] { reporter.startHeartbeatReporting(); });
    }
    std::vector<json> reports() {
        return locked([&] { return reports_; });
    }
    bool logged(const std::string& line) {
        return locked([&] { return std::count(logs_.begin(), logs_.end(), line); }) == 1;
    }

    qan::testsupport::TestRoot root_;
    std::filesystem::path plist_ = root_.path() / "Storvane.app" / "Contents" / "Info.plist";
    qan::dispatch::SerialQueue queue_{"heartbeat.test"};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string sentu36_ = std::string(36, 'a');
    std::string sentu16_ = std::string(16, 'b');
    std::function<void(const std::string&)> pendingFetch_;
    std::vector<json> reports_;
    std::vector<std::string> versionsSet_;
    std::vector<std::string> logs_;
};

TEST_F(HeartbeatReporter, StartReportsOnceWithTheStoreVersionAndMergedParams) {
    writeStorePlist("1.2.0", "345");
    ServaloHeartbeatReporter reporter(environment());
    start(reporter);

    const auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["code"], "heartbeat_market");
    EXPECT_EQ(sent[0]["data"], (json{{"build_type", "release"},
                                     {"appname", "Qandor服务"},
                                     {"pkgname", "com.velmora.qanmac.servalo"},
                                     {"jx_guid", std::string(36, 'a')}}));
    EXPECT_FALSE(locked([&] { return versionsSet_.empty(); }));
    EXPECT_EQ(locked([&] { return versionsSet_.back(); }), "1.2.0(345)");
    EXPECT_TRUE(logged("已回填Ziriz appVersion=1.2.0(345)"));
    EXPECT_TRUE(logged(
        "开始心跳上报，间隔：3600 "
        "秒，params={\"appname\":\"Qandor服务\",\"pkgname\":\"com.velmora.qanmac.servalo\"}"));
}

TEST_F(HeartbeatReporter, SecondStartOnlyLogs) {
    ServaloHeartbeatReporter reporter(environment());
    start(reporter);
    start(reporter);
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_TRUE(logged("心跳上报已启动，忽略重复调用"));
}

TEST_F(HeartbeatReporter, NoStoreVersionKeepsAnalyticsVersionAndLogsOnce) {
    ServaloHeartbeatReporter reporter(environment());
    start(reporter);
    queue_.sync([&] { reporter.reportHeartbeat(); });
    EXPECT_EQ(reports().size(), 2u);
    EXPECT_TRUE(locked([&] { return versionsSet_.empty(); }));
    EXPECT_TRUE(logged("商店 Info.plist 与 Tessel 均无版本，暂不回填Ziriz appVersion"));
}

struct GuidCase {
    const char* name;
    std::string sentu36;  // what the identifier service knows once it answers
    std::string sentu16;
    std::optional<std::string> jxGuid;
    bool fallbackLine;
};

class HeartbeatWaitsForSentu : public HeartbeatReporter,
                               public ::testing::WithParamInterface<GuidCase> {};

TEST_P(HeartbeatWaitsForSentu, ReportsOnlyAfterTheIdentifierCallback) {
    sentu36_.clear();
    sentu16_.clear();
    ServaloHeartbeatReporter reporter(environment());
    start(reporter);
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(logged("sentu36 为空，等待 Sentu 就绪后再上报心跳"));

    auto fetch = locked([&] {
        sentu36_ = GetParam().sentu36;
        sentu16_ = GetParam().sentu16;
        return pendingFetch_;
    });
    ASSERT_TRUE(fetch);
    fetch(GetParam().sentu36);

    const auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    if (GetParam().jxGuid)
        EXPECT_EQ(sent[0]["data"].value("jx_guid", ""), *GetParam().jxGuid);
    else
        EXPECT_FALSE(sent[0]["data"].contains("jx_guid"));
    EXPECT_EQ(logged("Sentu 拉取后 sentu36 仍为空，按兜底上报心跳"), GetParam().fallbackLine);
}

INSTANTIATE_TEST_SUITE_P(
    Identifiers, HeartbeatWaitsForSentu,
    ::testing::Values(GuidCase{"Full", std::string(36, 'c'), "", std::string(36, 'c'), false},
                      GuidCase{"ShortOnly", "", std::string(16, 'd'), std::string(16, 'd'), true},
                      GuidCase{"None", "", "", std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeartbeatReporter, CallbackAfterStopReportsNothing) {
    sentu36_.clear();
    ServaloHeartbeatReporter reporter(environment());
    start(reporter);
    auto fetch = locked([&] { return pendingFetch_; });
    queue_.sync([&] { reporter.stopHeartbeatReporting(); });
    ASSERT_TRUE(fetch);
    fetch("late");
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(logged("停止心跳上报"));
}

TEST_F(HeartbeatReporter, TimerRepeatsTheReport) {
    auto env = environment();
    env.interval = 10ms;
    ServaloHeartbeatReporter reporter(std::move(env));
    start(reporter);
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, 10s, [&] { return reports_.size() >= 3; }));
}

struct HookCase {
    const char* name;
    std::string key;
    bool storeHasVersion;
    std::optional<std::string> answer;
};

class VersionHook : public HeartbeatReporter, public ::testing::WithParamInterface<HookCase> {};

TEST_P(VersionHook, AnswersWithTheStoreValueOnlyForTheVersionKeys) {
    if (GetParam().storeHasVersion) writeStorePlist("1.2.0", "345");
    const auto answer = QANHookedObjectForInfoDictionaryKey(
        versions(), GetParam().key, [] { return std::optional<std::string>("own"); });
    EXPECT_EQ(answer, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, VersionHook,
    ::testing::Values(HookCase{"ShortVersion", "CFBundleShortVersionString", true, "1.2.0"},
                      HookCase{"BuildNumber", "CFBundleVersion", true, "345"},
                      HookCase{"OtherKey", "CFBundleIdentifier", true, "own"},
                      HookCase{"NoStoreVersion", "CFBundleVersion", false, "own"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeartbeatReporter, ProcessIdentityFollowsTheStoreAndFallsBackToItsOwn) {
    qan::lifecycle::ProcessIdentity own;
    own.bundleIdentifier = "com.velmora.qanmac.servalo";
    own.shortVersion = "0.1";
    own.buildNumber = "7";
    ASSERT_TRUE(qan::lifecycle::ProcessIdentity::set(own));
    ServaloHeartbeatReporter reporter(environment());

    writeStorePlist("1.2.0", "345");
    reporter.applyStoreVersionToProcessIdentity();
    auto now = qan::lifecycle::ProcessIdentity::current();
    EXPECT_EQ(now.bundleIdentifier, own.bundleIdentifier);
    EXPECT_EQ(now.shortVersion, "1.2.0");
    EXPECT_EQ(now.buildNumber, "345");

    std::filesystem::remove(plist_);
    reporter.applyStoreVersionToProcessIdentity();
    EXPECT_EQ(qan::lifecycle::ProcessIdentity::current(), own);
}

TEST(PerformSetAppVersion, ReachesAnalyticsAndIgnoresEmpty) {
    QANPerformSetAppVersion("1.2.0(345)");
    QANPerformSetAppVersion("");
    EXPECT_EQ(ZirizReport::sharedInstance().getCommonParams().appVersion(), "1.2.0(345)");
}

}  // namespace
}  // namespace servalo::report
