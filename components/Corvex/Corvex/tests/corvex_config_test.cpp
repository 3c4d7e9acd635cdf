#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Corvex/Corvex.h"
#include "Corvex/CorvexConfig.h"
#include "CorvexConfigCheck.h"

namespace {

nlohmann::json loggedFields(const CorvexConfig& config) {
    const std::string text = config.description();
    const std::string prefix = "CorvexConfig:";
    EXPECT_EQ(0u, text.rfind(prefix, 0)) << text;
    return nlohmann::json::parse(text.substr(prefix.size()));
}

TEST(CorvexConfigTest, AFreshRecordHasTheDefaults) {
    const CorvexConfig config;
    EXPECT_TRUE(config.isReleaseApp);
    EXPECT_TRUE(config.isReleaseEnvironment);
    EXPECT_EQ(QANMacLogLevelInfo, config.defaultLogLevel);
    EXPECT_EQ(0, config.updateMode);
    EXPECT_EQ(0.0, config.updateIntervalTime);
    EXPECT_FALSE(config.disableCrell);
    EXPECT_FALSE(config.disableReLogAndUseStdOutput);
    EXPECT_FALSE(config.identifier.has_value());
    EXPECT_FALSE(config.profiles.has_value());
    EXPECT_EQ(nullptr, config.downloadImpl);
    EXPECT_FALSE(config.httpSettings.has_value());
}

TEST(CorvexConfigTest, TextFormHoldsExactlyTheElevenLoggableFields) {
    CorvexConfig config;
    config.identifier = "main";
    config.isReleaseApp = false;
    config.userId = "42";
    config.deponaResourceStoragePath = "/data/res";
    config.updateMode = 3;
    config.updateIntervalTime = 1.5;
    config.destDictName = "Qandor";
    config.defaultLogLevel = QANMacLogLevelWarn;
    config.disableCrell = true;

    const nlohmann::json expected = {
        {"identifier", "main"},
        {"isReleaseApp", 0},
        {"isReleaseEnvironment", 1},
        {"userId", "42"},
        {"channel", ""},
        {"deponaLocalStoragePath", "/data/res"},
        {"updateMode", 3},
        {"updateIntervalTime", 1.5},
        {"destDictName", "Qandor"},
        {"defaultLogLevel", 3},
        {"disableCrell", 1},
    };
    EXPECT_EQ(expected, loggedFields(config));
}

TEST(CorvexConfigTest, TextFormNeverShowsKeysOrSecrets) {
    CorvexConfig config;
    config.identifier = "main";
    for (auto secret :
         {&CorvexConfig::crellAppId, &CorvexConfig::crellAppKey, &CorvexConfig::dataReportAppKey,
          &CorvexConfig::loderoAppId, &CorvexConfig::loderoAppKey, &CorvexConfig::publicKey}) {
        config.*secret = "secret-value";
    }
    config.profiles = std::map<std::string, std::string>{{"secret-profile", "secret-variant"}};
    config.disableReLogAndUseStdOutput = true;
    QANMacHttpSettings http;
    http.releaseHost = "secret-host";
    http.networkAuthToken = "secret-token";
    config.httpSettings = http;

    const std::string text = config.description();
    EXPECT_EQ(std::string::npos, text.find("secret")) << text;
    EXPECT_EQ(std::string::npos, text.find("disableReLogAndUseStdOutput")) << text;
    EXPECT_EQ(11u, loggedFields(config).size());
}

struct CheckCase {
    const char* name;
    std::optional<std::string> identifier;
    std::optional<std::string> destDictName;
    QANMacLogLevel level;
    std::string expectedMessage;  // empty: accepted
};

class CorvexConfigCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CorvexConfigCheckTest, RefusesWhatWouldBreakTheFoldersOrTheLogger) {
    const CheckCase& c = GetParam();
    CorvexConfig config;
    config.identifier = c.identifier;
    config.destDictName = c.destDictName;
    config.defaultLogLevel = c.level;

    const QANError error = corvex::checkConfig(config);
    if (c.expectedMessage.empty()) {
        EXPECT_FALSE(error) << describe(error);
    } else {
        EXPECT_EQ(CorvexErrorDomain, error.domain);
        EXPECT_EQ(CorvexErrorBadConfig, error.code);
        EXPECT_EQ(c.expectedMessage, error.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorvexConfigCheckTest,
    ::testing::Values(CheckCase{"Plain", "main", "Qandor", 2, ""},
                      CheckCase{"NoFolderName", "main", std::nullopt, 0, ""},
                      CheckCase{"EmptyFolderName", "main", "", 5, ""},
                      CheckCase{"NoIdentifier", std::nullopt, "Qandor", 2, "identifier is missing"},
                      CheckCase{"EmptyIdentifier", "", "Qandor", 2, "identifier is missing"},
                      CheckCase{"IdentifierWithSlash", "../evil", "Qandor", 2,
                                "identifier must be a plain file name: ../evil"},
                      CheckCase{"IdentifierDotDot", "..", "Qandor", 2,
                                "identifier must be a plain file name: .."},
                      CheckCase{"FolderWithSlash", "main", "a/b", 2,
                                "destDictName must be a plain file name: a/b"},
                      CheckCase{"FolderDot", "main", ".", 2,
                                "destDictName must be a plain file name: ."},
                      CheckCase{"LevelAboveFatal", "main", "Qandor", 6,
                                "defaultLogLevel must lie between 0 and 5: 6"},
                      CheckCase{"NegativeLevel", "main", "Qandor", -1,
                                "defaultLogLevel must lie between 0 and 5: -1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
