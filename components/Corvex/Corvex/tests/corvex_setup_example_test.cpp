// The example program, run as a child process against a loopback backend named in
// backend.json.

#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CorvexTesting/FakeBackend.h"
#include "CorvexTesting/FakeBackendChecks.h"
#include "corvex_fixture.h"
#include "qan/fileio/file_io.h"
#include "qan/paths/paths.h"
#include "qan/process/run.h"

namespace {

using corvex::testing::CorvexTest;
using corvex::testing::FakeBackend;

constexpr const char* kExample = CORVEX_SETUP_EXAMPLE;
constexpr const char* kToken = "example-token";
constexpr const char* kQ16 = "0123456789abcdef";
constexpr const char* kQ36 = "5b1e6a3c-0d2f-4c8e-9a71-2f3d4e5a6b7c";

class CorvexSetupExampleTest : public CorvexTest {
  protected:
    static qan::process::RunResult runExample(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {kExample};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return qan::process::run(
            argv, {.out = qan::process::Output::Capture, .err = qan::process::Output::Capture});
    }

    // backend.json naming `backend` for JSON commands and remote configuration, with the
    // example's application ids.
    static void writeBackendSettings(const FakeBackend& backend) {
        const nlohmann::json settings = {{"scheme", "http"},
                                         {"host", backend.hostPort()},
                                         {"configHost", backend.hostPort()},
                                         {"authToken", kToken},
                                         {"apps",
                                          {{"corvex_setup_example",
                                            {{"dataReportAppKey", "example-analytics-key"},
                                             {"loderoAppId", "example-config-app"},
                                             {"loderoAppKey", "example-config-key"}}}}}};
        std::string error;
        ASSERT_TRUE(
            qan::fileio::writeFileAtomically(qan::paths::backendSettings(), settings.dump(), error))
            << error;
    }
};

TEST_F(CorvexSetupExampleTest, SetsTheBundleUpInOneCallAgainstTheBackendOfBackendJson) {
    FakeBackend backend;
    const nlohmann::json reply = {{"code", 0}, {"q16", kQ16}, {"q36", kQ36}};
    backend.setReply("/v3/qanmac_get_sentu_by_token", {.body = reply.dump()});
    const nlohmann::json configs = {
        {"configs", nlohmann::json::array({{{"key", "k"}, {"value", "v"}, {"switch", 1}}})}};
    backend.setReply("/ferrant/v1/config/pull", {.body = configs.dump()});
    writeBackendSettings(backend);
    blockLocalIdentity();

    const auto result = runExample({});

    ASSERT_TRUE(result.launched) << result.error;
    EXPECT_EQ(0, result.exitStatus) << result.out << result.err;
    EXPECT_THAT(result.out, ::testing::HasSubstr("setup: ok\n"));
    EXPECT_THAT(result.out, ::testing::HasSubstr(std::string("device id: ") + kQ36 + "\n"));
    EXPECT_THAT(result.out, ::testing::HasSubstr("remote configuration: 1 keys\n"));
    EXPECT_THAT(result.out + result.err, ::testing::Not(::testing::HasSubstr(kToken)));

    std::vector<corvex::testing::FakeHttpRequest> exchanges, pulls;
    for (const auto& request : backend.requests()) {
        if (request.path() == "/v3/qanmac_get_sentu_by_token") exchanges.push_back(request);
        if (request.path() == "/ferrant/v1/config/pull") pulls.push_back(request);
    }
    ASSERT_EQ(1u, exchanges.size());
    corvex::testing::JsonCmdExpectation expect;
    expect.version = "v3";
    expect.api = "qanmac_get_sentu_by_token";
    expect.token = kToken;
    EXPECT_THAT(corvex::testing::checkJsonCommand(exchanges[0], expect), ::testing::IsEmpty());
    const auto body = nlohmann::json::parse(exchanges[0].body);
    EXPECT_EQ(1, body.at("platform"));
    EXPECT_EQ(false, body.at("use_q16"));
    EXPECT_FALSE(body.at("token").get<std::string>().empty());

    ASSERT_FALSE(pulls.empty());
    const auto pull = nlohmann::json::parse(pulls.back().body);
    EXPECT_EQ("example-config-app", pull.at("appId"));
    EXPECT_EQ("example-config-key", pull.at("appKey"));
}

TEST_F(CorvexSetupExampleTest, WithoutBackendJsonTheServicesStayUnconfigured) {
    const auto result = runExample({"--timeout", "30"});

    ASSERT_TRUE(result.launched) << result.error;
    EXPECT_THAT(result.out, ::testing::HasSubstr("remote configuration: not set up"))
        << result.out << result.err;
}

TEST_F(CorvexSetupExampleTest, RefusesABadCommandLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"--identifier"},
        {"--identifier", ""},
        {"--timeout", "0"},
        {"--backend", "http://127.0.0.1:1"},
        {"--identifier", "x", "--unknown", "y"},
    };
    for (const auto& arguments : cases) {
        const auto result = runExample(arguments);
        ASSERT_TRUE(result.launched) << result.error;
        EXPECT_EQ(2, result.exitStatus) << ::testing::PrintToString(arguments);
        EXPECT_THAT(result.err, ::testing::HasSubstr("usage:"));
    }
}

}  // namespace
