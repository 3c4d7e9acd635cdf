#include "QANMacCrell/QANMacCrell.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "QANMacTessel/QANMacTessel.h"
#include "ReportingTestFixture.h"
#include "crashreporter/CrellCrashMonitorPlugin.h"
#include "crashreporter/CrellLaunchMonitorPlugin.h"
#include "qan/paths/paths.h"

namespace {

using reporting_testing::ReportingTest;
using reporting_testing::UploadCall;

constexpr const char* kTag = "CrellAdaptor";

// A facade over its own crash reporter, which never installs handlers in the test process.
struct LocalCrell {
    LocalCrell() { crell.closeCrellMonitor(); }
    Crell crell;
    QANMacCrell facade{crell};
};

class QANMacCrellTest : public ReportingTest {};

TEST_F(QANMacCrellTest, SetupNeedsIdAndKey) {
    const std::pair<std::string, std::string> cases[] = {{"", "key"}, {"id", ""}, {"", ""}};
    for (const auto& [id, key] : cases) {
        LocalCrell local;
        local.facade.setupWithAppId(id, key, "dev", "user", "ch", true);
        EXPECT_FALSE(local.facade.isInitialized()) << id << "/" << key;
        EXPECT_FALSE(local.crell.isStarted()) << id << "/" << key;
    }
    EXPECT_TRUE(logged(kTag, QANMacLogLevelError, "[Crell] 初始化失败：AppId 或 AppKey 为空！"));
}

TEST_F(QANMacCrellTest, SetupHandsTheConfigurationToTheCrashReporter) {
    const struct {
        const char* label;
        std::string channel;
        std::optional<std::string> storedChannel;
        bool isRelease;
        std::string expectedChannel;
    } cases[] = {
        {"given channel wins", "xyz", "abc", true, "xyz"},
        {"empty channel reads the public store", "", "abc", false, "abc"},
        {"nothing anywhere", "", std::nullopt, true, ""},
    };
    for (const auto& c : cases) {
        if (c.storedChannel) {
            QANMacTessel::publicTessel().setString(*c.storedChannel, "channel");
        } else {
            QANMacTessel::publicTessel().removeValueForKey("channel");
        }
        LocalCrell local;
        local.facade.setupWithAppId("id", "key", "device-36", "user-1", c.channel, c.isRelease);
        ASSERT_TRUE(local.facade.isInitialized()) << c.label;
        auto config = local.crell.config();
        ASSERT_TRUE(config.has_value()) << c.label;
        EXPECT_EQ(config->channel, c.expectedChannel) << c.label;
        EXPECT_EQ(config->buildConfig, c.isRelease ? 3 : 1) << c.label;
        EXPECT_EQ(config->clientTag, "device-36") << c.label;
        EXPECT_EQ(config->userIdentifier, "user-1") << c.label;
        EXPECT_EQ(config->customizedBundleIdentifier, "com.velmora.QANUnknow") << c.label;
        EXPECT_EQ(config->delegate, &local.facade) << c.label;
    }
}

TEST_F(QANMacCrellTest, IdentifiersReachTheCrashReporterOnlyAfterSetup) {
    LocalCrell local;
    local.facade.updateUserIdentifier("early-user");
    local.facade.updateDeviceIdentifier("early-device");
    EXPECT_TRUE(logged(kTag, QANMacLogLevelWarn, "[Crell] 未初始化，updateUserIdentifier 无效。"));
    EXPECT_TRUE(
        logged(kTag, QANMacLogLevelWarn, "[Crell] 未初始化，updateDeviceIdentifier 无效。"));

    local.facade.setupWithAppId("id", "key", "", "", "", true);
    EXPECT_TRUE(
        logged(kTag, QANMacLogLevelWarn, "[Crell] 建议 deviceId/userId 不为空，便于定位问题。"));
    local.facade.updateUserIdentifier("user-2");
    local.facade.updateDeviceIdentifier("device-2");
    EXPECT_EQ(local.crell.userIdentifier(), "user-2");
    EXPECT_EQ(local.crell.crellClientTag(), "device-2");
    EXPECT_TRUE(logged(kTag, QANMacLogLevelInfo, "[Crell] update deviceIdentifier: device-2"));
}

TEST_F(QANMacCrellTest, AttachedLogIsWhatACrashCarries) {
    LocalCrell local;
    local.facade.addAttachLog("a");
    local.facade.addAttachLog("");
    local.facade.addAttachLog("b");
    local.facade.addAttachLogPair("1", "k");
    local.facade.addAttachLogPair("2", "k");
    local.facade.addAttachLogPair("", "ignored");
    local.facade.waitUntilAttachLogIsWritten();

    const std::string log = local.facade.getAttachLog();
    std::istringstream lines(log);
    std::string first, second, third, rest;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    EXPECT_EQ(first, "k=2");
    EXPECT_TRUE(second.ends_with(" b")) << log;
    EXPECT_EQ(second.size(), std::string("HH:MM:SS b").size()) << log;
    EXPECT_TRUE(third.ends_with(" a")) << log;
    EXPECT_FALSE(std::getline(lines, rest)) << log;
    EXPECT_EQ(local.facade.attachmentForException(CrellException{}), log);
}

TEST_F(QANMacCrellTest, CrashLogUploadFollowsTheRemoteSwitch) {
    const struct {
        const char* label;
        std::optional<std::map<std::string, bool>> switches;  // none: no hooks at all
        bool withUpload;
        bool success;
        std::string errMsg;
        bool uploads;
        std::string line;
    } cases[] = {
        {"no hooks: switch off by default", std::nullopt, false, true, "", false,
         "[Crell] Crash 日志上传开关关闭"},
        {"switch off", std::map<std::string, bool>{{"upload_crash_log", false}}, true, true, "",
         false, "[Crell] Crash 日志上传开关关闭"},
        {"switch on, upload works", std::map<std::string, bool>{{"upload_crash_log", true}}, true,
         true, "", true, "[Crell] upload log: 1 - errMsg:"},
        {"switch on, upload fails", std::map<std::string, bool>{{"upload_crash_log", true}}, true,
         false, "net down", true, "[Crell] upload log: 0 - errMsg:net down"},
        {"switch on, no log upload yet", std::map<std::string, bool>{{"upload_crash_log", true}},
         false, true, "", false, "[Crell] upload log: 0 - errMsg:log upload is not set up"},
    };
    for (const auto& c : cases) {
        LocalCrell local;
        if (c.switches) {
            QANMacServiceHooks h = hooks(*c.switches, c.success, c.errMsg);
            if (!c.withUpload) {
                h.uploadMainLogs = nullptr;
            }
            local.facade.setServiceHooks(h);
        }
        const size_t before = uploads().size();
        local.facade.uploadLogWithCrashTime(100000);
        auto calls = uploads();
        ASSERT_EQ(calls.size() - before, c.uploads ? 1u : 0u) << c.label;
        if (c.uploads) {
            EXPECT_EQ(calls.back().tag, "Crash") << c.label;
            EXPECT_EQ(calls.back().summary, "crash") << c.label;
            EXPECT_DOUBLE_EQ(calls.back().startTime, 100000 - 7200) << c.label;
            EXPECT_DOUBLE_EQ(calls.back().endTime, 100030) << c.label;
        }
        EXPECT_TRUE(logged(kTag, QANMacLogLevelInfo, c.line)) << c.label;
    }
}

TEST_F(QANMacCrellTest, CrashOfThePreviousRunUploadsItsLogsOnceHooksAndSetupAreIn) {
    // What the crash handler of an earlier run left behind.
    const auto dir = qan::paths::applicationSupport("com.velmora.QANUnknow") / "Crell";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "pending.crash")
        << "time=50000\nsignal=11\nname=SIGSEGV\nreason=Segmentation fault\n"
           "clientTag=device-old\nattachment=3\nx=1\nstack\nframe0\n";

    LocalCrell local;
    local.facade.setServiceHooks(hooks({{"upload_crash_log", true}}));
    EXPECT_TRUE(uploads().empty()) << "uploaded before the set-up";
    local.facade.setupWithAppId("id", "key", "device-new", "user", "", true);
    local.facade.setServiceHooks(hooks({{"upload_crash_log", true}}));

    auto calls = uploads();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_DOUBLE_EQ(calls[0].startTime, 50000 - 7200);
    EXPECT_DOUBLE_EQ(calls[0].endTime, 50030);
    EXPECT_TRUE(logged("CrellAdaptor", QANMacLogLevelInfo,
                       "[Crash] crashcallback deviceID: device-old\n type: SIGSEGV\n reason: "
                       "Segmentation fault\n stack: frame0\n\n allStack: frame0\n"));
}

TEST_F(QANMacCrellTest, ChannelReachesTheCrashMonitorOncePerChange) {
    QANMacCrell::updateChannel(std::nullopt);
    QANMacCrell::updateChannel("store-a");
    EXPECT_EQ(CrellCrashMonitorPlugin::userValues().at("qanChannel"), "store-a");
    CrellCrashMonitorPlugin::setUserValue("changed behind", "qanChannel");
    QANMacCrell::updateChannel("store-a");
    EXPECT_EQ(CrellCrashMonitorPlugin::userValues().at("qanChannel"), "changed behind");
    EXPECT_TRUE(logged(kTag, QANMacLogLevelInfo, "[Crell] updateChannel skipped (same): store-a"));
    QANMacCrell::updateChannel("");
    EXPECT_EQ(CrellCrashMonitorPlugin::userValues().at("qanChannel"), "");
    EXPECT_TRUE(logged(kTag, QANMacLogLevelInfo, "[Crell] updateChannel: (empty)"));
}

TEST_F(QANMacCrellTest, LaunchMonitorRefusesEmptyNames) {
    const struct {
        void (*call)(const std::string&);
        const char* warning;
    } cases[] = {
        {[](const std::string& n) { QANMacCrell::startSpan(n, std::nullopt); },
         "[CrellLaunchMonitor] spanName 为空，忽略 startSpan"},
        {QANMacCrell::endSpan, "[CrellLaunchMonitor] spanName 为空，忽略 endSpan"},
        {QANMacCrell::endSpanFromLaunch,
         "[CrellLaunchMonitor] spanName 为空，忽略 endSpanFromLaunch"},
        {QANMacCrell::addTag, "[CrellLaunchMonitor] tagName 为空，忽略 addTag"},
        {QANMacCrell::removeTag, "[CrellLaunchMonitor] tagName 为空，忽略 removeTag"},
    };
    for (const auto& c : cases) {
        c.call("");
        EXPECT_TRUE(logged("CrellLaunchMonitor", QANMacLogLevelWarn, c.warning)) << c.warning;
    }
    EXPECT_TRUE(CrellLaunchMonitorPlugin::resume().spans.empty());
    EXPECT_TRUE(CrellLaunchMonitorPlugin::resume().tags.empty());

    QANMacCrell::startSpan("store", "launch");
    QANMacCrell::endSpan("store");
    QANMacCrell::addTag("warm");
    QANMacCrell::endColdLaunch();
    const auto resume = CrellLaunchMonitorPlugin::resume();
    ASSERT_NE(resume.span("store"), nullptr);
    EXPECT_EQ(resume.span("store")->parentName, "launch");
    EXPECT_TRUE(resume.span("store")->end.has_value());
    EXPECT_TRUE(resume.tags.count("warm"));
    EXPECT_TRUE(CrellLaunchMonitorPlugin::coldLaunch().ended);
}

}  // namespace
