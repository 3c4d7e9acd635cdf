// Redirects met by commands and plain requests, with two loopback backends on different ports
// standing for two origins.

#include <gtest/gtest.h>

#include "HttpTestFixture.h"
#include "QANMacHttp/QANMacJsonRequest.h"

namespace qanmac_http_test {
namespace {

using corvex::testing::FakeBackend;
using corvex::testing::FakeHttpReply;

FakeHttpReply redirect(int status, const std::string& location) {
    return {.status = status, .headers = {{"Location", location}}, .body = ""};
}

class QANMacHttpRedirectTest : public HttpTest {
  protected:
    void SetUp() override {
        HttpTest::SetUp();
        login.loginType = "KC";
        login.openId = "open-1";
        login.accessToken = "secret-access-token";
        login.refreshToken = "r";
    }

    FakeBackend elsewhere;
};

TEST_F(QANMacHttpRedirectTest, CommandsFollowRedirectsOnlyWithinTheirOrigin) {
    struct Case {
        const char* name;
        std::string location;
        int status;
        bool followed;
    };
    const Case cases[] = {
        {"same origin, 307", "/v3/there", 307, true},
        {"same origin, absolute", backend.baseUrl() + "/v3/there", 308, true},
        {"other port", elsewhere.baseUrl() + "/v3/there", 307, false},
        {"other port, 302", elsewhere.baseUrl() + "/v3/there", 302, false},
    };
    backend.setReply("/v3/there", {.body = R"({"ok":1})"});
    elsewhere.setReply("/v3/there", {.body = R"({"ok":2})"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        elsewhere.clearRequests();
        backend.setReply("/v3/moved", redirect(c.status, c.location));
        const Outcome outcome =
            send(QANMacJsonCmdRequest::initV3WithApi("moved", nlohmann::json{{"a", 1}}));
        EXPECT_EQ(elsewhere.requestCount(), 0U) << "the access token went to another origin";
        if (c.followed) {
            ASSERT_TRUE(outcome.response) << (outcome.error ? describe(*outcome.error) : "");
            EXPECT_EQ(outcome.response->responseObject, (nlohmann::json{{"ok", 1}}));
            const auto seen = backend.requests();
            ASSERT_EQ(seen.size(), 2U);
            // 307 and 308 send the same request again.
            EXPECT_EQ(seen[1].method, "POST");
            EXPECT_EQ(seen[1].body, seen[0].body);
            EXPECT_EQ(seen[1].header("Ual-Access-Access-Token"), "secret-access-token");
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->domain, QANMacHttpErrorDomainResponse);
            EXPECT_EQ(outcome.error->code, c.status);
            EXPECT_EQ(backend.requestCount(), 1U);
        }
    }
}

TEST_F(QANMacHttpRedirectTest, PlainRequestsKeepCredentialsOnTheirOrigin) {
    struct Case {
        const char* name;
        nlohmann::json headers;
        bool post;
        bool followed;
        const char* secondMethod;
    };
    const Case cases[] = {
        {"no credentials", nlohmann::json::object(), false, true, "GET"},
        {"POST asked again with GET", nlohmann::json::object(), true, true, "GET"},
        {"authorization", {{"Authorization", "Bearer t"}}, false, false, ""},
        {"access field", {{"Ual-Access-Access-Token", "t"}}, false, false, ""},
    };
    elsewhere.setReply("/there", {.body = R"({"ok":2})"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        elsewhere.clearRequests();
        backend.setReply("/moved", redirect(302, elsewhere.baseUrl() + "/there"));
        auto request = std::make_shared<QANMacJsonRequest>(nlohmann::json{{"a", 1}},
                                                           backend.baseUrl() + "/moved", c.headers);
        if (!c.post) request->method = QANMacHttpMethodGet;
        const PlainOutcome outcome = sendPlain(request);
        EXPECT_EQ(backend.requestCount(), 1U);
        if (c.followed) {
            ASSERT_TRUE(outcome.response) << (outcome.error ? describe(*outcome.error) : "");
            EXPECT_EQ(outcome.response->responseJson, (nlohmann::json{{"ok", 2}}));
            const auto seen = elsewhere.requests();
            ASSERT_EQ(seen.size(), 1U);
            EXPECT_EQ(seen[0].method, c.secondMethod);
            EXPECT_EQ(seen[0].body, "");
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code, 302);
            EXPECT_EQ(elsewhere.requestCount(), 0U);
        }
    }
}

TEST_F(QANMacHttpRedirectTest, EndlessRedirectsEndWithAnError) {
    backend.setReply("/v3/loop", redirect(302, "/v3/loop"));
    const Outcome outcome = send(QANMacJsonCmdRequest::initV3WithApi("loop", nlohmann::json{}));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, QANMacHttpErrorDomainTransport);
    EXPECT_EQ(backend.requestCount(), 17U);  // the request and 16 redirects
}

}  // namespace
}  // namespace qanmac_http_test
