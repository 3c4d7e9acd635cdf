// The reader of backend.json: a table of files, and the one log line per outcome.

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BackendSettings/BackendSettings.h"
#include "QANMacLog/QANMacLog.h"
#include "qan/paths/paths.h"
#include "qan/testsupport/test_root.h"

namespace {

namespace fs = std::filesystem;
using corvex::backend::BackendSettings;
using corvex::backend::ReadStatus;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kToken = "s3cret-token-value";
// base64 of 32 bytes.
constexpr const char* kKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";

void writeFile(const fs::path& file, const std::string& text, fs::perms mode = fs::perms(0600)) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(file, mode);
}

struct FileCase {
    const char* what;
    std::string text;
    ReadStatus status;
    std::string problem;  // part of the refusal
};

TEST(BackendSettingsRead, TableOfFiles) {
    const std::string full = std::string(R"({"scheme":"http","host":"127.0.0.1:4100",)") +
                             R"("longLinkHost":"localhost:4101","configHost":"[::1]:4102",)" +
                             R"("authToken":")" + kToken + R"(","updatePublicKey":")" + kKey +
                             R"(","apps":{"store":{"crellAppId":"c1","loderoAppKey":"lk",)" +
                             R"("later":1}},"laterKey":{"x":[1]}})";
    const std::vector<FileCase> cases = {
        {"every key", full, ReadStatus::Loaded, ""},
        {"partial: only a host", R"({"host":"api.example.invalid"})", ReadStatus::Loaded, ""},
        {"empty object", "{}", ReadStatus::Loaded, ""},
        {"https to a remote host", R"({"scheme":"https","host":"api.example.invalid:8443"})",
         ReadStatus::Loaded, ""},
        {"bad JSON quoting the token", std::string(R"({"authToken":")") + kToken + R"(" "host")",
         ReadStatus::Refused, "not valid JSON (at byte"},
        {"not an object", "[1,2]", ReadStatus::Refused, "not a JSON object"},
        {"wrong type", R"({"host":5})", ReadStatus::Refused, "host must be a string"},
        {"app key of wrong type", R"({"apps":{"store":{"crellAppId":7}}})", ReadStatus::Refused,
         "apps.store.crellAppId must be a string"},
        {"apps not an object", R"({"apps":[]})", ReadStatus::Refused, "apps must be an object"},
        {"unknown scheme", R"({"scheme":"ftp"})", ReadStatus::Refused, "scheme must be"},
        {"http to a remote host", R"({"scheme":"http","host":"api.example.invalid"})",
         ReadStatus::Refused,
         "http is allowed only for loopback hosts, host is api.example.invalid"},
        {"http to a remote long link", R"({"scheme":"http","longLinkHost":"10.0.0.1:80"})",
         ReadStatus::Refused, "longLinkHost is 10.0.0.1:80"},
        {"http to an address that only starts like loopback",
         R"({"scheme":"http","configHost":"127.0.0.1.example.invalid"})", ReadStatus::Refused,
         "configHost is 127.0.0.1.example.invalid"},
        {"a URL instead of a host", R"({"host":"https://api.example.invalid"})",
         ReadStatus::Refused, "host must be \"host\" or \"host:port\""},
        {"a path in the host", R"({"host":"api.example.invalid/x"})", ReadStatus::Refused,
         "host must be"},
        {"a user in the host", R"({"host":"me@api.example.invalid"})", ReadStatus::Refused,
         "host must be"},
        {"port zero", R"({"host":"api.example.invalid:0"})", ReadStatus::Refused, "host must be"},
        {"port too large", R"({"host":"api.example.invalid:70000"})", ReadStatus::Refused,
         "host must be"},
        {"malformed update key", R"({"updatePublicKey":"not-a-key"})", ReadStatus::Refused,
         "updatePublicKey must be the base64 text of a 32-byte Ed25519 public key"},
    };
    for (const auto& c : cases) {
        const auto result = corvex::backend::parseBackendSettings(c.text);
        EXPECT_EQ(c.status, result.status) << c.what << ": " << result.problem;
        EXPECT_THAT(result.problem, HasSubstr(c.problem)) << c.what;
        EXPECT_THAT(result.problem, Not(HasSubstr(kToken))) << c.what;
    }

    const auto loaded = corvex::backend::parseBackendSettings(full);
    ASSERT_EQ(ReadStatus::Loaded, loaded.status);
    const BackendSettings& s = loaded.settings;
    EXPECT_EQ("http", s.scheme);
    EXPECT_FALSE(s.secure());
    EXPECT_EQ("127.0.0.1:4100", s.host);
    EXPECT_EQ("localhost:4101", s.longLinkHost);
    EXPECT_EQ("[::1]:4102", s.configHost);
    EXPECT_EQ(kToken, s.authToken);
    EXPECT_EQ(kKey, s.updatePublicKey);
    ASSERT_NE(nullptr, s.appKeys("store"));
    EXPECT_EQ("c1", s.appKeys("store")->crellAppId);
    EXPECT_EQ("lk", s.appKeys("store")->loderoAppKey);
    EXPECT_EQ("", s.appKeys("store")->dataReportAppKey);
    EXPECT_EQ(nullptr, s.appKeys("service"));

    const auto partial = corvex::backend::parseBackendSettings(R"({"host":"h.example.invalid"})");
    EXPECT_EQ("https", partial.settings.scheme);
    EXPECT_TRUE(partial.settings.longLinkHost.empty());
    EXPECT_TRUE(partial.settings.authToken.empty());
}

TEST(BackendSettingsRead, LoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.0.0.1:8080", "127.9.8.7:1", "localhost",
                             "LocalHost:99", "[::1]", "[::1]:4000"}) {
        EXPECT_TRUE(corvex::backend::isLoopbackHost(host)) << host;
    }
    for (const char* host : {"128.0.0.1", "10.0.0.1:80", "example.invalid", "localhost.invalid",
                             "[::2]:80", "[::1", "127.0.0.1:0", ""}) {
        EXPECT_FALSE(corvex::backend::isLoopbackHost(host)) << host;
    }
}

struct DiskCase {
    const char* what;
    std::function<void(const fs::path&)> make;
    ReadStatus status;
    std::string problem;
};

TEST(BackendSettingsRead, FilesOnDisk) {
    qan::testsupport::TestRoot root;
    const std::vector<DiskCase> cases = {
        {"missing", [](const fs::path&) {}, ReadStatus::Missing, ""},
        {"mode 0600", [](const fs::path& f) { writeFile(f, R"({"host":"a.invalid"})"); },
         ReadStatus::Loaded, ""},
        {"readable by others",
         [](const fs::path& f) { writeFile(f, R"({"host":"a.invalid"})", fs::perms(0644)); },
         ReadStatus::Refused, "others may read it (mode 0644); make it 0600"},
        {"writable by the group", [](const fs::path& f) { writeFile(f, "{}", fs::perms(0620)); },
         ReadStatus::Refused, "mode 0620"},
        {"a folder", [](const fs::path& f) { fs::create_directories(f); }, ReadStatus::Refused,
         "not a regular file"},
        {"too large",
         [](const fs::path& f) { writeFile(f, "{\"x\":\"" + std::string(70000, 'a') + "\"}"); },
         ReadStatus::Refused, "larger than 65536 bytes"},
        {"bad JSON", [](const fs::path& f) { writeFile(f, "{"); }, ReadStatus::Refused,
         "not valid JSON"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path file = root.path() / std::to_string(n++) / "backend.json";
        c.make(file);
        const auto result = corvex::backend::readBackendSettings(file);
        EXPECT_EQ(c.status, result.status) << c.what << ": " << result.problem;
        EXPECT_THAT(result.problem, HasSubstr(c.problem)) << c.what;
    }
}

class BackendSettingsLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        QANMacLog::setupIsRelease(true, "backendsettings", "", QANMacLogLevelVerbose);
        QANMacLog::registerBypassHandler([this](QANMacLogLevel, const std::string& tag,
                                                const std::string&, const std::string&, int32_t,
                                                const std::string& message) {
            std::lock_guard lock(mutex_);
            if (tag == "BackendSettings") lines_.push_back(message);
        });
    }
    void TearDown() override { QANMacLog::registerBypassHandler(nullptr); }

    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    qan::testsupport::TestRoot root_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST_F(BackendSettingsLoad, SaysOnceThatNoBackendIsSet) {
    EXPECT_FALSE(corvex::backend::loadBackendSettings());
    EXPECT_FALSE(corvex::backend::loadBackendSettings());
    const auto written = lines();
    ASSERT_EQ(1u, written.size());
    EXPECT_THAT(
        written[0],
        HasSubstr("no backend is set: " + qan::paths::backendSettings().string() + " is missing"));
}

TEST_F(BackendSettingsLoad, LoadsTheProductFileAndNeverLogsTheTokenOrKeys) {
    writeFile(qan::paths::backendSettings(),
              std::string(R"({"scheme":"http","host":"127.0.0.1:4100","authToken":")") + kToken +
                  R"(","updatePublicKey":")" + kKey +
                  R"(","apps":{"store":{"crellAppKey":"app-secret"}}})");
    const auto settings = corvex::backend::loadBackendSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ("127.0.0.1:4100", settings->host);
    EXPECT_TRUE(corvex::backend::loadBackendSettings());

    const auto written = lines();
    ASSERT_EQ(1u, written.size());
    EXPECT_THAT(written[0], HasSubstr("host 127.0.0.1:4100"));
    EXPECT_THAT(written[0], HasSubstr("long link (unset)"));
    EXPECT_THAT(written[0], HasSubstr("auth token set"));
    for (const char* secret : {kToken, kKey, "app-secret"}) {
        EXPECT_THAT(written[0], Not(HasSubstr(secret)));
    }
}

TEST_F(BackendSettingsLoad, ARefusedFileLeavesEveryServiceUnconfigured) {
    writeFile(qan::paths::backendSettings(),
              std::string(R"({"scheme":"http","host":"api.example.invalid","authToken":")") +
                  kToken + "\"}");
    EXPECT_FALSE(corvex::backend::loadBackendSettings());
    const auto written = lines();
    ASSERT_EQ(1u, written.size());
    EXPECT_THAT(written[0], HasSubstr("no backend is set: "));
    EXPECT_THAT(written[0], HasSubstr("refused: http is allowed only for loopback hosts"));
    EXPECT_THAT(written[0], Not(HasSubstr(kToken)));
}

}  // namespace
