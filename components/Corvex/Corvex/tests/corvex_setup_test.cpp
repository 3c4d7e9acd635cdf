#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacCrell/QANMacCrell.h"
#include "QANMacDataReport/QANMacDataReport.h"
#include "QANMacDepona/QANMacDepona.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLogUpload/QANMacLogUpload.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"
#include "QANMacUpdater/QANMacUpdateConfig.h"
#include "corvex_fixture.h"
#include "crash/Crell.h"
#include "qan/testsupport/stderr_capture.h"

namespace {

using corvex::testing::CorvexTest;

Corvex& corvexFacade() { return Corvex::sharedInstance(); }

bool defaultLoggerExists() {
    return QANMacLog::loggerForIdentifier(QANMacLog::kDefaultLoggerIdentifier) != nullptr;
}

TEST_F(CorvexTest, NoConfigurationIsRefusedAndALaterSetupStillWorks) {
    const auto refused = setupAndWait(std::nullopt);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ((QANError{"Corvex", -1, "配置对象为空"}), refused.error);
    EXPECT_FALSE(corvexFacade().isInitialized());
    EXPECT_FALSE(defaultLoggerExists());

    const auto done = setupAndWait(baseConfig());
    EXPECT_TRUE(done.success);
    EXPECT_FALSE(done.error) << describe(done.error);
    EXPECT_TRUE(corvexFacade().isInitialized());
}

struct BadConfigCase {
    const char* name;
    std::function<void(CorvexConfig&)> spoil;
    std::string message;
};

class CorvexBadConfigTest : public CorvexTest,
                            public ::testing::WithParamInterface<BadConfigCase> {};

TEST_P(CorvexBadConfigTest, IsRefusedWithoutTouchingAnyServiceAndALaterSetupWorks) {
    CorvexConfig bad = baseConfig();
    GetParam().spoil(bad);

    const auto refused = setupAndWait(bad);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(CorvexErrorDomain, refused.error.domain);
    EXPECT_EQ(CorvexErrorBadConfig, refused.error.code);
    EXPECT_EQ(GetParam().message, refused.error.message);
    EXPECT_FALSE(corvexFacade().isInitialized());
    EXPECT_FALSE(defaultLoggerExists());
    EXPECT_FALSE(std::filesystem::exists(root_.path() / "escaped"));

    EXPECT_TRUE(setupAndWait(baseConfig()).success);
    EXPECT_TRUE(corvexFacade().isInitialized());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorvexBadConfigTest,
    ::testing::Values(BadConfigCase{"NoIdentifier", [](CorvexConfig& c) { c.identifier.reset(); },
                                    "identifier is missing"},
                      BadConfigCase{"IdentifierLeavesTheFolder",
                                    [](CorvexConfig& c) { c.identifier = "../../escaped"; },
                                    "identifier must be a plain file name: ../../escaped"},
                      BadConfigCase{"FolderLeavesTheLogs",
                                    [](CorvexConfig& c) { c.destDictName = "../../escaped"; },
                                    "destDictName must be a plain file name: ../../escaped"},
                      BadConfigCase{"UnknownLevel", [](CorvexConfig& c) { c.defaultLogLevel = 9; },
                                    "defaultLogLevel must lie between 0 and 5: 9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CorvexTest, SetsTheServicesUpInTheFixedOrder) {
    ASSERT_TRUE(setupAndWait(baseConfig()).success);

    const std::vector<std::string> order = {
        "setupCorvex start -------- config = CorvexConfig:",
        "Sentu token 换取代理已注入",
        "Sentu 初始化成功",
        "LoderoConfig 初始化完成",
        "setupCorvex getSENTUWithBlock sentu36 = ",
        "setupCorvex 已注册日志目录到上传模块: ",
        "applySentuSwitchToSubSDKs q16:",
        "switchAppStoreSentu36:",
        "setupCorvex end ---------",
    };
    int previous = -1;
    for (const auto& line : order) {
        const int at = indexOf(line);
        EXPECT_GT(at, previous) << line;
        previous = at;
    }
    for (const auto& record : records()) {
        if (record.message.rfind("setupCorvex", 0) == 0) EXPECT_EQ("Corvex-", record.tag);
    }
}

TEST_F(CorvexTest, GivesEachServiceItsConfigurationFields) {
    CorvexConfig config = baseConfig();
    config.isReleaseApp = false;
    config.isReleaseEnvironment = false;
    config.userId = "user-7";
    config.profiles = std::map<std::string, std::string>{{"cohort", "b"}};
    config.deponaResourceStoragePath = (root_.path() / "res").string();
    ASSERT_TRUE(setupAndWait(config).success);

    const std::string deviceId = QANMacSentu::sharedInstance().getSentu36();
    ASSERT_FALSE(deviceId.empty());
    EXPECT_EQ(deviceId, corvexFacade().cacheSentu());

    auto& crell = QANMacCrell::sharedInstance();
    EXPECT_TRUE(crell.isInitialized());
    EXPECT_EQ("crash-app", crell.appId());
    EXPECT_EQ("crash-key", crell.appKey());
    EXPECT_EQ("user-7", Crell::sharedInstance().userIdentifier());
    EXPECT_EQ(deviceId, Crell::sharedInstance().crellClientTag());
    EXPECT_TRUE(Crell::sharedInstance().isCrellMonitorDisabled());

    auto& report = QANMacDataReport::sharedInstance();
    EXPECT_EQ("report-key", report.appKey());
    EXPECT_FALSE(report.isRelease());

    auto& lodero = QANMacLoderoConfig::sharedInstance();
    EXPECT_TRUE(lodero.hasInit());
    EXPECT_EQ("config-app", lodero.appId());
    EXPECT_EQ("config-key", lodero.appKey());
    EXPECT_EQ("user-7", lodero.userId());
    EXPECT_EQ(deviceId, lodero.sentu());
    EXPECT_FALSE(lodero.isRelease());
    EXPECT_EQ(config.profiles, lodero.profiles());

    auto& depona = QANMacDepona::sharedInstance();
    EXPECT_TRUE(depona.isInitialized());
    EXPECT_EQ("config-app", depona.appId());
    EXPECT_EQ(deviceId, depona.currentSentu());

    auto& upload = QANMacLogUpload::sharedInstance();
    EXPECT_TRUE(upload.hasInit());
    EXPECT_EQ(deviceId, upload.deviceId());
    EXPECT_FALSE(upload.currentExtraFilePaths().empty());

    EXPECT_TRUE(QANMacLogin::sharedInstance().isInitFinish());
}

TEST_F(CorvexTest, ASecondSetupReportsSuccessAtOnceAndChangesNothing) {
    ASSERT_TRUE(setupAndWait(baseConfig()).success);

    CorvexConfig other = baseConfig();
    other.crellAppId = "other-app";
    other.userId = "someone-else";
    bool called = false;
    corvexFacade().setupWithConfig(other, [&](bool success, const QANError& error) {
        called = true;
        EXPECT_TRUE(success);
        EXPECT_FALSE(error);
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(1u, messagesWith("Corvex 已初始化，重复初始化无效").size());
    EXPECT_EQ(1u, messagesWith("setupCorvex start").size());
    EXPECT_EQ("crash-app", QANMacCrell::sharedInstance().appId());
    EXPECT_EQ("", QANMacLoderoConfig::sharedInstance().userId());
}

struct ChannelCase {
    const char* name;
    std::optional<std::string> stored;
    std::optional<std::string> expectedLine;
};

class CorvexChannelTest : public CorvexTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(CorvexChannelTest, HandsTheStoredChannelToCrashReporting) {
    const CorvexConfig config = baseConfig();
    if (GetParam().stored) {
        QANMacTessel::setupIsRelease(true, config.identifier, config.destDictName);
        QANMacTessel::publicTessel().setString(*GetParam().stored, "channel");
    }
    ASSERT_TRUE(setupAndWait(config).success);

    const auto lines = messagesWith("setupCorvex syncChannelToCrell: ");
    if (GetParam().expectedLine) {
        EXPECT_EQ(std::vector<std::string>{*GetParam().expectedLine}, lines);
    } else {
        EXPECT_TRUE(lines.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorvexChannelTest,
    ::testing::Values(ChannelCase{"NoneStored", std::nullopt, std::nullopt},
                      ChannelCase{"EmptyStored", "", "setupCorvex syncChannelToCrell: (empty)"},
                      ChannelCase{"Stored", "beta", "setupCorvex syncChannelToCrell: beta"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CorvexTest, SwitchesBeforeSetupOnlyReportAnError) {
    qan::testsupport::StderrCapture capture(root_.path() / "stderr.txt");
    corvexFacade().switchUser("42");
    corvexFacade().switchEnvironment(true);
    const std::string console = capture.Take();

    EXPECT_NE(std::string::npos, console.find("Corvex 未初始化，不能切换用户")) << console;
    EXPECT_NE(std::string::npos, console.find("Corvex 未初始化，不能切换环境")) << console;
    EXPECT_FALSE(corvexFacade().isInitialized());
    EXPECT_FALSE(QANMacCrell::sharedInstance().isInitialized());
    EXPECT_FALSE(QANMacLoderoConfig::sharedInstance().hasInit());
}

TEST_F(CorvexTest, SwitchesBeforeSetupGoToAnExistingDefaultLogger) {
    QANMacLog::setupIsRelease(true, "early", "CorvexTest");
    corvexFacade().switchUser("42");
    corvexFacade().switchEnvironment(false);

    const auto all = records();
    std::vector<std::string> errors;
    for (const auto& record : all) {
        if (record.level == QANMacLogLevelError && record.tag == "Corvex-") {
            errors.push_back(record.message);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"Corvex 未初始化，不能切换用户",
                                        "Corvex 未初始化，不能切换环境"}),
              errors);
}

TEST_F(CorvexTest, SwitchesAfterSetupReachCrashReportingAndRemoteConfiguration) {
    ASSERT_TRUE(setupAndWait(baseConfig()).success);
    ASSERT_TRUE(QANMacLoderoConfig::sharedInstance().isRelease());

    corvexFacade().switchUser("user-9");
    EXPECT_EQ("user-9", Crell::sharedInstance().userIdentifier());
    corvexFacade().switchUser(std::nullopt);
    EXPECT_EQ("", Crell::sharedInstance().userIdentifier());

    corvexFacade().switchEnvironment(true);
    EXPECT_FALSE(QANMacLoderoConfig::sharedInstance().isRelease());
    corvexFacade().switchEnvironment(false);
    EXPECT_TRUE(QANMacLoderoConfig::sharedInstance().isRelease());
}

TEST_F(CorvexTest, LogsTheStoresSelfUpdateCalls) {
    ASSERT_TRUE(setupAndWait(baseConfig()).success);
    QANMacUpdateConfig config;
    config.sentu36 = "store-36";
    corvexFacade().setupAppStoreWithConfig(config);
    corvexFacade().switchAppStoreSentu36("next-36");

    EXPECT_EQ(1u, messagesWith("setupAppStoreWithConfig.sentu36:store-36").size());
    EXPECT_EQ(1u, messagesWith("switchAppStoreSentu36:next-36").size());
}

}  // namespace
