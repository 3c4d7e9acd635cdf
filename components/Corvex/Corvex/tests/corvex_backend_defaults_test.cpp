// What the set-up takes from backend.json when the program's configuration leaves it unset.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "CorvexBackendDefaults.h"

namespace {

using corvex::backend::BackendSettings;

BackendSettings backendFile() {
    BackendSettings backend;
    backend.scheme = "http";
    backend.host = "127.0.0.1:4100";
    backend.longLinkHost = "127.0.0.1:4101";
    backend.authToken = "file-token";
    backend.updatePublicKey = "file-update-key";
    backend.apps["example"] = {"file-crell-id", "file-crell-key", "file-report-key",
                               "file-config-id", "file-config-key"};
    return backend;
}

TEST(CorvexBackendDefaults, FillsOnlyWhatTheConfigurationLeavesUnset) {
    CorvexConfig config;
    config.identifier = "example";
    config.crellAppId = "own-crell-id";
    config.loderoAppId = "";  // empty counts as unset
    const CorvexConfig filled = corvex::withBackendDefaults(config, backendFile());

    EXPECT_EQ("own-crell-id", filled.crellAppId);
    EXPECT_EQ("file-crell-key", filled.crellAppKey);
    EXPECT_EQ("file-report-key", filled.dataReportAppKey);
    EXPECT_EQ("file-config-id", filled.loderoAppId);
    EXPECT_EQ("file-config-key", filled.loderoAppKey);
    ASSERT_TRUE(filled.httpSettings);
    EXPECT_EQ("http", filled.httpSettings->scheme);
    EXPECT_EQ("127.0.0.1:4100", filled.httpSettings->releaseHost);
    EXPECT_EQ("file-token", filled.httpSettings->networkAuthToken);
    ASSERT_TRUE(filled.longLinkSettings);
    EXPECT_EQ("127.0.0.1:4101", filled.longLinkSettings->releaseHost);
    EXPECT_FALSE(filled.longLinkSettings->secure);
}

TEST(CorvexBackendDefaults, AppKeysBelongToTheirProgramAndNoFileChangesNothing) {
    CorvexConfig other;
    other.identifier = "another-program";
    const CorvexConfig filled = corvex::withBackendDefaults(other, backendFile());
    EXPECT_FALSE(filled.crellAppId);
    EXPECT_FALSE(filled.loderoAppKey);
    EXPECT_TRUE(filled.httpSettings) << "the backend serves every program";

    CorvexConfig example;
    example.identifier = "example";
    const CorvexConfig untouched = corvex::withBackendDefaults(example, std::nullopt);
    EXPECT_FALSE(untouched.crellAppId);
    EXPECT_FALSE(untouched.httpSettings);
    EXPECT_FALSE(untouched.longLinkSettings);
}

TEST(CorvexBackendDefaults, TheUpdateKeyComesFromTheFileWhenTheProgramGivesNone) {
    QANMacUpdateConfig update;
    EXPECT_EQ("file-update-key",
              corvex::withBackendDefaults(update, backendFile()).updatePublicKey);
    update.updatePublicKey = "own-key";
    EXPECT_EQ("own-key", corvex::withBackendDefaults(update, backendFile()).updatePublicKey);
    EXPECT_FALSE(corvex::withBackendDefaults(QANMacUpdateConfig{}, std::nullopt).updatePublicKey);
}

}  // namespace
