// The device-identifier and login facades' backend calls, sent through the HTTP client to a
// loopback backend.

#include <memory>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CorvexBackendProxies.h"
#include "CorvexTesting/FakeBackend.h"
#include "CorvexTesting/FakeBackendChecks.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacTessel/QANMacTessel.h"
#include "corvex_fixture.h"

namespace {

using corvex::testing::CorvexTest;
using corvex::testing::FakeBackend;
using corvex::testing::FakeHttpReply;
using corvex::testing::JsonCmdExpectation;
using corvex::testing::runMainLoopUntil;

constexpr const char* kToken = "proxy-test-token";
constexpr const char* kUnreachable = "127.0.0.1:1";

// What one proxy call answered.
struct Answer {
    bool done = false;
    std::optional<nlohmann::json> response;
    QANError error;
};

class CorvexBackendProxiesTest : public CorvexTest {
  protected:
    void SetUp() override {
        CorvexTest::SetUp();
        QANMacLog::setupIsRelease(true, "proxies", "CorvexTest");
        QANMacTessel::setupIsRelease(true, "proxies", "CorvexTest");
        QANMacHttpSettings settings;
        settings.scheme = "http";
        settings.releaseHost = backend_.hostPort();
        settings.testHost = kUnreachable;
        settings.previewHost = kUnreachable;
        settings.networkAuthToken = kToken;
        QANMacHttp::sharedInstance().setSettings(settings);
    }

    std::weak_ptr<Corvex> facade() { return Corvex::sharedInstance().weak_from_this(); }

    // Runs the main loop until `call` has answered through one of its two callbacks.
    template <class Call>
    static std::shared_ptr<Answer> answerOf(Call call) {
        auto answer = std::make_shared<Answer>();
        call(
            [answer](const auto& response) {
                answer->done = true;
                answer->response = response;
            },
            [answer](const QANError& error) {
                answer->done = true;
                answer->error = error;
            });
        EXPECT_TRUE(runMainLoopUntil([&] { return answer->done; }));
        return answer;
    }

    static std::shared_ptr<Answer> exchange(std::weak_ptr<Corvex> owner,
                                            const nlohmann::json& body) {
        return answerOf([&](auto success, auto failure) {
            corvex::makeTokenExchangeProxy(owner)(body, success, failure);
        });
    }

    std::shared_ptr<Answer> login(const std::string& cmd, const nlohmann::json& body) {
        return answerOf([&](auto success, auto failure) {
            corvex::makeLoginJsonCmdProxy(facade())(cmd, body, success, failure);
        });
    }

    static JsonCmdExpectation expectation(const std::string& api) {
        JsonCmdExpectation expect;
        expect.version = "v3";
        expect.api = api;
        expect.token = kToken;
        return expect;
    }

    FakeBackend backend_;
};

TEST_F(CorvexBackendProxiesTest, TheTokenExchangeIsASignedVersion3CommandWith30Seconds) {
    const nlohmann::json body = {{"platform", 1}, {"token", "abc"}, {"use_q16", false}};
    const nlohmann::json reply = {{"code", 0}, {"q16", "0123456789abcdef"}, {"q36", "q-36"}};
    backend_.setReply("/v3/qanmac_get_sentu_by_token", {.body = reply.dump()});

    const auto answer = exchange(facade(), body);

    EXPECT_FALSE(answer->error) << describe(answer->error);
    EXPECT_EQ(reply, answer->response);
    const auto requests = backend_.requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ("/v3/qanmac_get_sentu_by_token", requests[0].path());
    EXPECT_EQ(body, nlohmann::json::parse(requests[0].body));
    EXPECT_THAT(
        corvex::testing::checkJsonCommand(requests[0], expectation("qanmac_get_sentu_by_token")),
        ::testing::IsEmpty());
    // The client writes its lines from a queue of its own.
    EXPECT_TRUE(runMainLoopUntil([&] { return !messagesWith("JsonCmd timeout:30.0").empty(); }));
}

struct FailureCase {
    const char* name;
    FakeHttpReply reply;
    std::string domain;
    int64_t code;
};

class CorvexTokenExchangeFailureTest : public CorvexBackendProxiesTest,
                                       public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CorvexTokenExchangeFailureTest, PassesTheClientsErrorOnUnchanged) {
    backend_.setReply("/v3/qanmac_get_sentu_by_token", GetParam().reply);
    const auto answer = exchange(facade(), {{"token", "abc"}});
    EXPECT_FALSE(answer->response.has_value());
    EXPECT_EQ(GetParam().domain, answer->error.domain);
    EXPECT_EQ(GetParam().code, answer->error.code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorvexTokenExchangeFailureTest,
    ::testing::Values(FailureCase{"NotADictionary", {.body = "[1,2]"}, "QANMacHttp_acc", -10006},
                      FailureCase{"BackendRefused",
                                  {.headers = {{"Content-Type", "application/json"},
                                               {"Vrpc-Func-Ret", "7"},
                                               {"Vrpc-Error-Msg", "bad token"}}},
                                  "QANMacHttp_acc",
                                  7},
                      FailureCase{"ServerError", {.status = 500}, "QANMacHttp_response", 500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CorvexBackendProxiesTest, TheTokenExchangeFailsOnceTheFacadeIsGone) {
    const auto answer = exchange(std::weak_ptr<Corvex>(), {{"token", "abc"}});
    EXPECT_EQ((QANError{"Corvex-", -1, "Corvex 已释放"}), answer->error);
    EXPECT_FALSE(answer->response.has_value());
    EXPECT_EQ(0u, backend_.requestCount());
}

class CorvexLoginProxyTest : public CorvexBackendProxiesTest,
                             public ::testing::WithParamInterface<uint64_t> {};

TEST_P(CorvexLoginProxyTest, AlwaysGoesToTheReleaseBackend) {
    QANMacHttp::sharedInstance().setJsonCmdEnvType(GetParam());
    const nlohmann::json reply = {{"code", 0}, {"access_token", "fresh"}};
    backend_.setReply("/v3/qanmac_refresh_token", {.body = reply.dump()});

    const auto answer = login("qanmac_refresh_token", {{"refresh_token", "r"}});

    EXPECT_FALSE(answer->error) << describe(answer->error);
    EXPECT_EQ(reply, answer->response);
    const auto requests = backend_.requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ((nlohmann::json{{"refresh_token", "r"}}), nlohmann::json::parse(requests[0].body));
    EXPECT_THAT(corvex::testing::checkJsonCommand(requests[0], expectation("qanmac_refresh_token")),
                ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Environments, CorvexLoginProxyTest, ::testing::Values(0u, 1u, 2u));

TEST_F(CorvexBackendProxiesTest, TheLoginProxyPassesFailuresOn) {
    backend_.setReply("/v3/qanmac_check_login", {.dropConnection = true});
    const auto answer = login("qanmac_check_login", nlohmann::json::object());
    EXPECT_FALSE(answer->response.has_value());
    EXPECT_EQ(QANMacHttpErrorDomainTransport, answer->error.domain);
}

}  // namespace
