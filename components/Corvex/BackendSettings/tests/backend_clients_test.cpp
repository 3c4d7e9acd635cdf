// The bundle's clients filled from backend.json, and the remote-configuration endpoint.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BackendSettings/BackendClients.h"
#include "CorvexTesting/FakeBackend.h"
#include "Ferrant/FRNetworkImpl.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacLog/QANMacLog.h"
#include "qan/dispatch/main_loop.h"
#include "qan/testsupport/test_root.h"
#include "quiet_http_client.h"

namespace {

using corvex::backend::BackendSettings;
using ::testing::HasSubstr;

BackendSettings loopbackBackend() {
    BackendSettings backend;
    backend.scheme = "http";
    backend.host = "127.0.0.1:4100";
    backend.longLinkHost = "127.0.0.1:4101";
    backend.configHost = "127.0.0.1:4102";
    backend.authToken = "file-token";
    return backend;
}

QANMacHttpSettings httpSettings(std::string host, std::string token) {
    QANMacHttpSettings settings;
    settings.releaseHost = std::move(host);
    settings.networkAuthToken = std::move(token);
    return settings;
}

struct HttpCase {
    const char* what;
    std::optional<QANMacHttpSettings> given;
    std::optional<BackendSettings> backend;
    std::optional<QANMacHttpSettings> expected;
};

TEST(BackendClients, HttpSettingsTakeWhatTheProgramLeftUnset) {
    QANMacHttpSettings fromFile;
    fromFile.scheme = "http";
    fromFile.releaseHost = fromFile.testHost = fromFile.previewHost = "127.0.0.1:4100";
    fromFile.networkAuthToken = "file-token";
    QANMacHttpSettings ownHostFileToken = httpSettings("api.example.invalid", "file-token");
    BackendSettings tokenOnly;
    tokenOnly.authToken = "file-token";
    QANMacHttpSettings tokenOnlySettings;
    tokenOnlySettings.networkAuthToken = "file-token";

    const std::vector<HttpCase> cases = {
        {"nothing given: the file's scheme, host and token", std::nullopt, loopbackBackend(),
         fromFile},
        {"own host kept, token from the file", httpSettings("api.example.invalid", ""),
         loopbackBackend(), ownHostFileToken},
        {"own host and token kept", httpSettings("api.example.invalid", "own"), loopbackBackend(),
         httpSettings("api.example.invalid", "own")},
        {"no file: as given", httpSettings("api.example.invalid", ""), std::nullopt,
         httpSettings("api.example.invalid", "")},
        {"no file, nothing given", std::nullopt, std::nullopt, std::nullopt},
        {"a file without host or token", std::nullopt, BackendSettings{}, std::nullopt},
        {"a file with only a token", std::nullopt, tokenOnly, tokenOnlySettings},
    };
    for (const auto& c : cases) {
        const auto filled = corvex::backend::fillHttpSettings(c.given, c.backend);
        ASSERT_EQ(c.expected.has_value(), filled.has_value()) << c.what;
        if (!filled) continue;
        EXPECT_EQ(c.expected->scheme, filled->scheme) << c.what;
        EXPECT_EQ(c.expected->releaseHost, filled->releaseHost) << c.what;
        EXPECT_EQ(c.expected->testHost, filled->testHost) << c.what;
        EXPECT_EQ(c.expected->previewHost, filled->previewHost) << c.what;
        EXPECT_EQ(c.expected->networkAuthToken, filled->networkAuthToken) << c.what;
    }
}

TEST(BackendClients, LongLinkTakesTheFilesHostWhenTheProgramNamesNone) {
    const auto loopback = corvex::backend::fillLongLinkSettings(std::nullopt, loopbackBackend());
    ASSERT_TRUE(loopback);
    EXPECT_FALSE(loopback->secure);
    EXPECT_EQ("127.0.0.1:4101", loopback->releaseHost);
    EXPECT_EQ("127.0.0.1:4101", loopback->testHost);

    BackendSettings remote;
    remote.longLinkHost = "push.example.invalid";
    const auto secure = corvex::backend::fillLongLinkSettings(QANLongLinkSettings{}, remote);
    ASSERT_TRUE(secure);
    EXPECT_TRUE(secure->secure);
    EXPECT_EQ("push.example.invalid", secure->releaseHost);

    QANLongLinkSettings own;
    own.releaseHost = "own.example.invalid";
    EXPECT_EQ("own.example.invalid",
              corvex::backend::fillLongLinkSettings(own, loopbackBackend())->releaseHost);
    EXPECT_FALSE(corvex::backend::fillLongLinkSettings(std::nullopt, BackendSettings{}));
    EXPECT_FALSE(corvex::backend::fillLongLinkSettings(std::nullopt, std::nullopt));
}

class RemoteConfigEndpoint : public ::testing::Test {
  protected:
    void SetUp() override {
        QANMacLog::setupIsRelease(true, "backendclients", "", QANMacLogLevelVerbose);
        http_ = corvex::backend::testing::makeQuietHttpClient();
        backend_.scheme = "http";
        backend_.configHost = fake_.hostPort();
    }
    void TearDown() override {
        FRNetworkImpl::sharedInstance()->setTransport(nullptr);
        http_.reset();
        qan::dispatch::mainLoop().runUntilIdle();
    }

    struct Reply {
        bool done = false;
        std::optional<std::string> body;
        QANError error;
    };

    // Posts through the services' HTTP implementation and runs the main loop until it answers.
    Reply post(const std::string& path, const std::string& body) {
        auto reply = std::make_shared<Reply>();
        FRNetworkImpl::sharedInstance()->postJson(
            path, body, [reply](const std::optional<std::string>& text, const QANError& error) {
                reply->body = text;
                reply->error = error;
                reply->done = true;
            });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!reply->done && std::chrono::steady_clock::now() < deadline) {
            qan::dispatch::mainLoop().runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(reply->done) << "no answer to " << path;
        return *reply;
    }

    std::function<QANMacHttp&()> client() {
        return [this]() -> QANMacHttp& { return *http_; };
    }

    qan::testsupport::TestRoot root_;
    corvex::testing::FakeBackend fake_;
    BackendSettings backend_;
    std::unique_ptr<QANMacHttp> http_;
};

TEST_F(RemoteConfigEndpoint, PostsThePullToTheConfigurationHost) {
    const std::string configs = R"({"configs":[{"key":"k","value":"v","switch":1}]})";
    fake_.setReply("/ferrant/v1/config/pull", {.body = configs});
    ASSERT_TRUE(corvex::backend::installRemoteConfigEndpoint(backend_, client()));

    const auto reply = post("/ferrant/v1/config/pull", R"({"appId":"a","guid":"g"})");
    EXPECT_FALSE(reply.error) << describe(reply.error);
    ASSERT_TRUE(reply.body);
    EXPECT_EQ(nlohmann::json::parse(configs), nlohmann::json::parse(*reply.body));

    const auto seen = fake_.requests();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("POST", seen[0].method);
    EXPECT_EQ("/ferrant/v1/config/pull", seen[0].path());
    EXPECT_THAT(seen[0].header("Content-Type").value_or(""), HasSubstr("application/json"));
    EXPECT_EQ((nlohmann::json{{"appId", "a"}, {"guid", "g"}}), nlohmann::json::parse(seen[0].body));
}

TEST_F(RemoteConfigEndpoint, SendsNothingElsewhere) {
    ASSERT_TRUE(corvex::backend::installRemoteConfigEndpoint(backend_, client()));
    for (const char* path : {"http://192.0.2.1/ferrant/v1/config/pull", "", "ferrant"}) {
        const auto reply = post(path, "{}");
        EXPECT_FALSE(reply.body) << path;
        EXPECT_THAT(reply.error.message, HasSubstr("not a path on the configuration host")) << path;
    }
    EXPECT_THAT(post("/x", "not json").error.message, HasSubstr("request body is not JSON"));
    fake_.setReply("/ferrant/v1/config/pull", {.status = 500, .body = "{}"});
    EXPECT_TRUE(post("/ferrant/v1/config/pull", "{}").error);
    EXPECT_EQ(1u, fake_.requestCount());
}

TEST_F(RemoteConfigEndpoint, WithoutAConfigurationHostTheServicesHaveNoEndpoint) {
    backend_.configHost.clear();
    EXPECT_FALSE(corvex::backend::installRemoteConfigEndpoint(backend_, client()));
    EXPECT_FALSE(corvex::backend::installRemoteConfigEndpoint(std::nullopt, client()));
    const auto reply = post("/ferrant/v1/config/pull", "{}");
    EXPECT_THAT(reply.error.message, HasSubstr("no endpoint configured"));
    EXPECT_EQ(0u, fake_.requestCount());
}

}  // namespace
