// Plain requests: bodies and queries as each request kind gives them, answers as data or JSON.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HttpTestFixture.h"
#include "QANMacHttp/QANMacDataRequest.h"
#include "QANMacHttp/QANMacJsonRequest.h"

namespace qanmac_http_test {
namespace {

using corvex::testing::FakeHttpReply;
using ::testing::IsEmpty;

using QANMacHttpPlainTest = HttpTest;

TEST_F(QANMacHttpPlainTest, SendsEachKindAsItSays) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<QANMacHttpRequest>(const std::string& url)> make;
        std::string method;
        std::string target;
        std::string body;
        std::map<std::string, std::string> headers;
    };
    const Case cases[] = {
        {"json",
         [](const std::string& url) {
             return std::make_shared<QANMacJsonRequest>(
                 nlohmann::json{{"a", 1}}, url,
                 nlohmann::json{{"Content-Type", "text/plain"}, {"User-Agent", "x"}, {"X-N", 3}});
         },
         "POST",
         "/p",
         R"({"a":1})",
         {{"Content-Type", "application/json"}, {"User-Agent", "QANMacNative/1.0"}, {"X-N", "3"}}},
        {"data",
         [](const std::string& url) {
             return std::make_shared<QANMacDataRequest>(std::string("\x01\x00\xff", 3), url,
                                                        nlohmann::json::object());
         },
         "POST",
         "/p",
         std::string("\x01\x00\xff", 3),
         {{"Content-Type", "application/octet-stream"}}},
        // Fed through the read callback; the reused handle must not keep it for what follows.
        {"large data",
         [](const std::string& url) {
             return std::make_shared<QANMacDataRequest>(std::string(70000, 'd'), url,
                                                        nlohmann::json::object());
         },
         "POST",
         "/p",
         std::string(70000, 'd'),
         {{"Content-Type", "application/octet-stream"}}},
        {"form GET in the query",
         [](const std::string& url) {
             auto r = std::make_shared<QANMacJsonRequest>(
                 nlohmann::json{{"q", "a b&c"}, {"n", 2}, {"list", {1, 2}}}, url + "?x=1",
                 nlohmann::json::object());
             r->method = QANMacHttpMethodGet;
             return r;
         },
         "GET",
         "/p?x=1&list%5B%5D=1&list%5B%5D=2&n=2&q=a%20b%26c",
         "",
         {}},
        {"form POST",
         [](const std::string& url) {
             auto r = std::make_shared<QANMacHttpRequest>();
             r->url = url;
             r->headers = {{"X-A", "1"}};
             return r;
         },
         "POST",
         "/p",
         "",
         {{"X-A", "1"}}},
    };
    for (const auto& c : cases) {
        backend.clearRequests();
        const PlainOutcome outcome = sendPlain(c.make(backend.baseUrl() + "/p"));
        ASSERT_TRUE(outcome.response) << c.name << describe(outcome.error.value_or(QANError{}));
        ASSERT_EQ(backend.requests().size(), 1U) << c.name;
        const auto seen = backend.requests().front();
        EXPECT_EQ(seen.method, c.method) << c.name;
        EXPECT_EQ(seen.target, c.target) << c.name;
        EXPECT_EQ(seen.body, c.body) << c.name;
        for (const auto& [name, value] : c.headers) {
            EXPECT_EQ(seen.header(name), value) << c.name << " " << name;
        }
    }
    EXPECT_THAT(reportedEvents(), IsEmpty());  // plain requests are never reported
}

TEST_F(QANMacHttpPlainTest, AnswersAsJsonOrData) {
    struct Case {
        const char* name;
        FakeHttpReply reply;
        bool isJson;
        std::string data;
        std::optional<int64_t> errorCode;
    };
    const Case cases[] = {
        {"dictionary", {.body = R"({"a":1})"}, true, "", std::nullopt},
        {"array", {.body = "[1]"}, true, "", std::nullopt},
        {"number", {.body = "42"}, false, "42", std::nullopt},
        {"empty", {.body = ""}, false, "", std::nullopt},
        {"not JSON",
         {.headers = {{"Content-Type", "text/plain"}}, .body = "hi"},
         false,
         "",
         QANMacHttpErrorUnacceptableContentType},
        {"status 404", {.status = 404}, false, "", 404},
    };
    for (const auto& c : cases) {
        backend.setReply("/r", c.reply);
        auto request = std::make_shared<QANMacHttpRequest>();
        request->url = backend.baseUrl() + "/r";
        request->method = QANMacHttpMethodGet;
        const PlainOutcome outcome = sendPlain(request);
        if (c.errorCode) {
            ASSERT_TRUE(outcome.error) << c.name;
            EXPECT_EQ(outcome.error->code, *c.errorCode) << c.name;
            continue;
        }
        ASSERT_TRUE(outcome.response) << c.name;
        EXPECT_EQ(outcome.response->isJson, c.isJson) << c.name;
        if (!c.isJson) {
            EXPECT_EQ(outcome.response->responseData, c.data) << c.name;
        }
    }
}

TEST_F(QANMacHttpPlainTest, DataAnswersComeAsTheyAreWithinTheirLimit) {
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    struct Case {
        const char* name;
        FakeHttpReply reply;
        size_t limit;
        std::optional<std::string> domain;  // none: the data arrives
    };
    const Case cases[] = {
        {"an image", {.headers = {{"Content-Type", "image/png"}}, .body = png}, 0, std::nullopt},
        {"JSON text stays text", {.body = R"({"a":1})"}, 0, std::nullopt},
        {"exactly the limit",
         {.headers = {{"Content-Type", "image/png"}}, .body = png},
         16,
         std::nullopt},
        {"over the limit",
         {.headers = {{"Content-Type", "image/png"}}, .body = png},
         15,
         QANMacHttpErrorDomainTransport},
        {"status 404", {.status = 404, .body = "gone"}, 0, QANMacHttpErrorDomainResponse},
    };
    for (const auto& c : cases) {
        backend.setReply("/img", c.reply);
        auto request = std::make_shared<QANMacHttpRequest>();
        request->url = backend.baseUrl() + "/img";
        request->method = QANMacHttpMethodGet;
        request->responseType = QANMacHttpResponseTypeData;
        request->maxResponseBytes = c.limit;
        const PlainOutcome outcome = sendPlain(request);
        if (c.domain) {
            ASSERT_TRUE(outcome.error) << c.name;
            EXPECT_EQ(outcome.error->domain, *c.domain) << c.name;
            continue;
        }
        ASSERT_TRUE(outcome.response) << c.name << ": " << describe(*outcome.error);
        EXPECT_FALSE(outcome.response->isJson) << c.name;
        EXPECT_EQ(outcome.response->responseData, c.reply.body) << c.name;
    }
}

TEST_F(QANMacHttpPlainTest, RefusesWhatCannotBeSent) {
    struct Case {
        const char* name;
        std::shared_ptr<QANMacHttpRequest> request;
        std::string domain;
    };
    auto formArray = std::make_shared<QANMacJsonRequest>(nlohmann::json::array({1}), "", nullptr);
    formArray->method = QANMacHttpMethodGet;
    auto fileUrl = std::make_shared<QANMacHttpRequest>();
    fileUrl->url = "file:///etc/passwd";
    fileUrl->method = QANMacHttpMethodGet;
    const Case cases[] = {
        {"no request", nullptr, QANMacHttpErrorDomainClient},
        {"query from an array", formArray, QANMacHttpErrorDomainSerialization},
        {"not http", fileUrl, QANMacHttpErrorDomainTransport},
    };
    for (const auto& c : cases) {
        const PlainOutcome outcome = sendPlain(c.request);
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(outcome.error->domain, c.domain) << c.name;
    }
}

}  // namespace
}  // namespace qanmac_http_test
