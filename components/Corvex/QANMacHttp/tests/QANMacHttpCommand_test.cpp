// Commands end to end against the loopback backend: what goes out, how answers are judged.

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CorvexTesting/FakeBackendChecks.h"
#include "HttpTestFixture.h"

namespace qanmac_http_test {
namespace {

using corvex::testing::FakeHttpReply;
using ::testing::IsEmpty;

class QANMacHttpCommandTest : public HttpTest {};

TEST_F(QANMacHttpCommandTest, SendsWhatTheAccessLayerChecks) {
    struct Case {
        const char* name;
        std::string version;
        std::optional<nlohmann::json> body;
        std::string loginType;
        std::string sentu;
        std::string method;
    };
    const Case cases[] = {
        {"v3 with body", "v3", nlohmann::json{{"token", "abc"}, {"n", 1}}, "", kSentu36, "POST"},
        {"v3 without body goes out as GET", "v3", std::nullopt, "", kSentu36, "GET"},
        {"v3 with KC login", "v3", nlohmann::json{{"x", "设备"}}, "KC", kSentu36, "POST"},
        {"v3 identifier unknown", "v3", nlohmann::json::object(), "NV", "", "POST"},
        {"v2", "v2", nlohmann::json{{"page", 1}}, "", kSentu36, "POST"},
        {"v2 with NV login, no body", "v2", std::nullopt, "NV", kSentu36, "POST"},
    };
    for (const auto& c : cases) {
        backend.clearRequests();
        login = {};
        if (!c.loginType.empty()) {
            login.loginType = c.loginType;
            login.openId = "oid";
            login.accessToken = "atk";
        }
        sentu36 = c.sentu;
        auto request = c.version == "v2"
                           ? QANMacJsonCmdRequest::initV2WithApi("get_list", "home", c.body)
                           : QANMacJsonCmdRequest::initV3WithApi("get_list", c.body);
        request->requestId = 9;
        const Outcome outcome = send(request);
        ASSERT_TRUE(outcome.response)
            << c.name << " " << describe(outcome.error.value_or(QANError{}));
        ASSERT_EQ(backend.requests().size(), 1U) << c.name;
        const auto seen = backend.requests().front();
        EXPECT_EQ(seen.method, c.method) << c.name;
        corvex::testing::JsonCmdExpectation expect;
        expect.version = c.version;
        expect.api = "get_list";
        expect.scene = "home";
        expect.token = kToken;
        expect.sentu36 = c.sentu;
        expect.loginType = c.loginType;
        expect.openId = "oid";
        expect.accessToken = "atk";
        expect.requestId = "9";
        EXPECT_THAT(corvex::testing::checkJsonCommand(seen, expect), IsEmpty()) << c.name;
    }
}

TEST_F(QANMacHttpCommandTest, ChoosesTheHostOfTheEnvironment) {
    struct Case {
        const char* name;
        int64_t env;
        bool forceRelease;
        std::string domain;
        std::string path;  // empty: no host, a transport failure
    };
    const Case cases[] = {
        {"release", 0, false, "", "/v3/api"},
        {"test", 1, false, "", "/test/v3/api"},
        {"preview", 2, false, "", "/preview/v3/api"},
        {"forced release beats test", 1, true, "", "/v3/api"},
        {"forced release beats preview", 2, true, "", "/v3/api"},
        {"caller's domain wins", 2, true, backend.hostPort() + "/mine", "/mine/v3/api"},
        {"unknown environment", 7, false, "", ""},
        {"negative environment", -1, false, "", ""},
    };
    for (const auto& c : cases) {
        backend.clearRequests();
        envType = c.env;
        auto request = QANMacJsonCmdRequest::initV3WithApi("api", nlohmann::json::object());
        request->forceReleaseEnv = c.forceRelease;
        request->domain = c.domain;
        const Outcome outcome = send(request);
        if (c.path.empty()) {
            ASSERT_TRUE(outcome.error) << c.name;
            EXPECT_EQ(outcome.error->domain, QANMacHttpErrorDomainTransport) << c.name;
            EXPECT_EQ(backend.requestCount(), 0U) << c.name;
        } else {
            ASSERT_EQ(backend.requests().size(), 1U) << c.name;
            EXPECT_EQ(backend.requests().front().path(), c.path) << c.name;
        }
    }
    EXPECT_EQ(client().getCurJsonCmdEnvType(), static_cast<uint64_t>(-1));
    client().setJsonCmdEnvType(2);
    EXPECT_EQ(envType, 2);
    EXPECT_THAT(logLinesWith("setJsonCmdEnvType:2"), ::testing::SizeIs(1));
}

TEST_F(QANMacHttpCommandTest, JudgesTheAnswer) {
    struct Case {
        const char* name;
        FakeHttpReply reply;
        std::optional<QANError> error;  // none: success
    };
    const Case cases[] = {
        {"dictionary", {.body = R"({"code":0,"data":[1]})"}, std::nullopt},
        {"result 0",
         {.headers = {{"Content-Type", "application/json"}, {"Vrpc-Func-Ret", "0"}}},
         std::nullopt},
        {"result not a number",
         {.headers = {{"Content-Type", "application/json"}, {"Vrpc-Func-Ret", "abc"}}},
         std::nullopt},
        {"result non-zero",
         {.headers = {{"Content-Type", "application/json"},
                      {"Vrpc-Func-Ret", "-4001"},
                      {"Vrpc-Error-Msg", "login expired"}}},
         QANError{"QANMacHttp_acc", -4001, "login expired"}},
        {"result non-zero without message",
         {.headers = {{"Content-Type", "application/json"}, {"Vrpc-Func-Ret", "12"}}},
         QANError{"QANMacHttp_acc", 12, ""}},
        {"array",
         {.body = "[1,2]"},
         QANError{"QANMacHttp_acc", -10006, "responseObject is not NSDictionary"}},
        {"empty body", {.body = ""}, QANError{"QANMacHttp_acc", -10005, "responseObject is nil"}},
    };
    for (const auto& c : cases) {
        backend.setReply("/v3/judge", c.reply);
        const Outcome outcome =
            send(QANMacJsonCmdRequest::initV3WithApi("judge", nlohmann::json::object()));
        if (!c.error) {
            ASSERT_TRUE(outcome.response) << c.name;
            EXPECT_TRUE(outcome.response->responseObject.is_object()) << c.name;
            EXPECT_EQ(outcome.response->headerValueForKey("content-type"), "application/json");
        } else {
            ASSERT_TRUE(outcome.error) << c.name;
            EXPECT_EQ(*outcome.error, *c.error) << c.name;
        }
    }
}

TEST_F(QANMacHttpCommandTest, HandsTransportAndHttpErrorsOn) {
    struct Case {
        const char* name;
        FakeHttpReply reply;
        double timeout;
        std::string domain;
        int64_t code;
    };
    const Case cases[] = {
        {"status 500", {.status = 500}, 0, QANMacHttpErrorDomainResponse, 500},
        {"html answer",
         {.headers = {{"Content-Type", "text/html"}}, .body = "<p>hi</p>"},
         0,
         QANMacHttpErrorDomainResponse,
         QANMacHttpErrorUnacceptableContentType},
        {"broken JSON",
         {.body = "{nope"},
         0,
         QANMacHttpErrorDomainResponse,
         QANMacHttpErrorBodyNotJson},
        {"connection dropped", {.dropConnection = true}, 0, QANMacHttpErrorDomainTransport, 52},
        {"time-out",
         {.delay = std::chrono::milliseconds(3000)},
         0.2,
         QANMacHttpErrorDomainTransport,
         28},
    };
    for (const auto& c : cases) {
        backend.setReply("/v3/err", c.reply);
        auto request = QANMacJsonCmdRequest::initV3WithApi("err", nlohmann::json::object());
        request->timeout = c.timeout;
        const Outcome outcome = send(request);
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(outcome.error->domain, c.domain) << c.name;
        EXPECT_EQ(outcome.error->code, c.code) << c.name << " " << outcome.error->message;
    }
}

TEST_F(QANMacHttpCommandTest, RefusesIncompleteCommands) {
    struct Case {
        const char* name;
        std::shared_ptr<QANMacJsonCmdRequest> request;
        QANError error;
    };
    auto noVersion = std::make_shared<QANMacJsonCmdRequest>();
    noVersion->api = "api";
    auto badV2Body = QANMacJsonCmdRequest::initV2WithApi("a", "s", nlohmann::json::array({1}));
    const Case cases[] = {
        {"no version", noVersion, {"QANMacHttp_client", -10002, "not support version"}},
        {"no api",
         QANMacJsonCmdRequest::initV3WithApi(std::nullopt, std::nullopt),
         {"QANMacHttp_client", -10003, "request no api"}},
        {"no scene",
         QANMacJsonCmdRequest::initV2WithApi("a", std::nullopt, std::nullopt),
         {"QANMacHttp_client", -10004, "request no scene"}},
        {"v2 body not a dictionary",
         badV2Body,
         {"QANMacHttp_serialization", -1, "the body of a version-2 command must be a dictionary"}},
        {"body not UTF-8",
         QANMacJsonCmdRequest::initV3WithApi("a", nlohmann::json{{"k", "\xff"}}),
         {"QANMacHttp_serialization", -1, "the body holds text that is not UTF-8"}},
    };
    for (const auto& c : cases) {
        const Outcome outcome = send(c.request);
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(*outcome.error, c.error) << c.name;
    }
    EXPECT_EQ(backend.requestCount(), 0U);
    // Each refusal is reported (failure ratio 1), without connection fields.
    const auto events = reportedEvents();
    ASSERT_EQ(events.size(), std::size(cases));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["m_err_code"], cases[i].error.code);
        EXPECT_FALSE(events[i].contains("m_url"));
        EXPECT_FALSE(events[i].contains("m_host"));
    }
}

TEST_F(QANMacHttpCommandTest, NoRequestFailsWithoutAReport) {
    const Outcome outcome = send(nullptr);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, (QANError{"QANMacHttp_client", -10001, "request is nil"}));
    EXPECT_THAT(reportedEvents(), IsEmpty());
}

TEST_F(QANMacHttpCommandTest, CallbackFormAndSilentListener) {
    config["QAN_MAC_JSON_CMD_REPORT_RATIO_SUCC"] = 1;
    backend.setReply("/v3/cb", {.body = R"({"ok":true})"});
    std::optional<nlohmann::json> got;
    client().sendQANJsonCmd(
        QANMacJsonCmdRequest::initV3WithApi("cb", nlohmann::json::object()),
        [&got](const auto& response) { got = response->responseObject; },
        [](const QANError& error) { ADD_FAILURE() << describe(error); });
    ASSERT_TRUE(drainUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, (nlohmann::json{{"ok", true}}));

    // A listener that answers nothing: logged, and the report still runs.
    auto silent = std::make_shared<IQANMacJsonCmdListener>();
    client().sendQANJsonCmd(QANMacJsonCmdRequest::initV3WithApi("cb", nlohmann::json::object()),
                            silent);
    ASSERT_TRUE(drainUntil([&] { return reportedEvents().size() == 2; }));
    EXPECT_THAT(logLinesWith("listener has no onJsonCmdResponse"), ::testing::SizeIs(1));
}

TEST_F(QANMacHttpCommandTest, StoppingTheClientEndsCommandsInFlight) {
    backend.setReply("/v3/slow", {.delay = std::chrono::milliseconds(5000)});
    std::optional<QANError> failed;
    client().sendQANJsonCmd(
        QANMacJsonCmdRequest::initV3WithApi("slow", nlohmann::json::object()),
        [](const auto&) { ADD_FAILURE() << "answered"; },
        [&failed](const QANError& error) { failed = error; });
    ASSERT_TRUE(backend.waitForRequests(1, std::chrono::seconds(20)));
    resetClient();
    ASSERT_TRUE(drainUntil([&] { return failed.has_value(); }));
    EXPECT_EQ(failed->domain, QANMacHttpErrorDomainTransport);
    EXPECT_EQ(failed->message, "the HTTP session has stopped");
}

TEST_F(QANMacHttpCommandTest, ThrowingCommonHeadersCountAsNone) {
    client().setCommHeaderBlock(
        []() -> std::optional<nlohmann::json> { throw std::runtime_error("no headers"); });
    ASSERT_TRUE(
        send(QANMacJsonCmdRequest::initV3WithApi("api", nlohmann::json::object())).response);
    EXPECT_THAT(logLinesWith("common headers block exception: no headers"), ::testing::SizeIs(1));
}

TEST_F(QANMacHttpCommandTest, LogsNeverCarryTheTokens) {
    login.loginType = "KC";
    login.openId = "oid";
    login.accessToken = "secret-access-token";
    send(QANMacJsonCmdRequest::initV3WithApi("api", nlohmann::json{{"a", 1}}));
    send(QANMacJsonCmdRequest::initV2WithApi("api", "s", nlohmann::json{{"a", 1}}));
    ASSERT_THAT(logLinesWith("sendQANJsonCmd url:"), ::testing::SizeIs(2));
    for (const auto& line : logLines()) {
        EXPECT_EQ(line.find("secret-access-token"), std::string::npos) << line;
        EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace qanmac_http_test
