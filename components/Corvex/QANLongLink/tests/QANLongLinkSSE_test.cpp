#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LongLinkTestSupport.h"

namespace longlink_test {
namespace {

using nlohmann::json;

// What one server-sent-events request handed to its receivers. The receivers run on the
// request's own thread.
class SseOutcome {
  public:
    QANLongLink::SSEDataReceiver dataReceiver() {
        return [this](const std::string& data) {
            std::lock_guard lock(mutex_);
            data_.push_back(data);
        };
    }
    QANLongLink::SSEEndReceiver endReceiver() {
        return [this](bool success, const QANError& error) {
            std::lock_guard lock(mutex_);
            ends_.push_back({success, error});
        };
    }
    bool waitForEnd() const {
        return pumpUntil([&] {
            std::lock_guard lock(mutex_);
            return !ends_.empty();
        });
    }
    std::vector<std::string> data() const {
        std::lock_guard lock(mutex_);
        return data_;
    }
    std::vector<std::pair<bool, QANError>> ends() const {
        std::lock_guard lock(mutex_);
        return ends_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> data_;
    std::vector<std::pair<bool, QANError>> ends_;
};

TEST_F(LongLinkTest, StreamsDataLinesWhateverTheChunks) {
    struct Case {
        const char* name;
        FakeLongLink::SseScript script;
        std::vector<std::string> data;
        bool success;
    };
    const Case cases[] = {
        {"lines split across chunks",
         {.chunks = {"data: hel", "lo\nda", "ta:{\"n\":1}", "\n\n"}},
         {" hello", "{\"n\":1}"},
         true},
        {"CRLF line ends", {.chunks = {"data:a\r\n", "\r\ndata:b\r", "\n\r\n"}}, {"a", "b"}, true},
        {"multi-line data and other fields",
         {.chunks = {"event: note\nid: 3\ndata: line1\ndata: line2\ndata:\n: comment\n\n"}},
         {" line1", " line2"},
         true},
        {"character cut between chunks",
         {.chunks = {"data: \xe4\xbd", "\xa0\xe5\xa5\xbd\n"}},
         {" \xe4\xbd\xa0\xe5\xa5\xbd"},
         true},
        {"last line without a line end",
         {.chunks = {"data: a\n", "data: tail"}},
         {" a", " tail"},
         true},
        {"server error", {.status = 500, .chunks = {"data: not for you\n"}}, {}, false},
        {"abrupt close",
         {.chunks = {"data: whole\n", "data: cut"}, .abruptEnd = true},
         {" whole"},
         false},
    };
    auto link = makeLink();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/stream/" + std::to_string(&c - cases);
        fake_->setSseScript(path, c.script);
        SseOutcome outcome;
        link->startSSEWithPath(path, std::nullopt, std::nullopt, std::nullopt,
                               outcome.dataReceiver(), outcome.endReceiver());
        ASSERT_TRUE(outcome.waitForEnd());
        EXPECT_EQ(outcome.data(), c.data);
        const auto ends = outcome.ends();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].first, c.success);
        EXPECT_EQ(static_cast<bool>(ends[0].second), !c.success);
    }
    link.reset();  // joins the requests' threads: no end can come later
}

TEST_F(LongLinkTest, ServerErrorNamesTheStatus) {
    fake_->setSseScript("/broken", {.status = 503, .chunks = {"busy"}});
    auto link = makeLink();
    SseOutcome outcome;
    link->startSSEWithPath("/broken", std::nullopt, std::nullopt, std::nullopt,
                           outcome.dataReceiver(), outcome.endReceiver());
    ASSERT_TRUE(outcome.waitForEnd());
    link.reset();
    ASSERT_EQ(outcome.ends().size(), 1u);
    EXPECT_EQ(outcome.ends()[0].second.code, 503);
}

std::vector<std::string> headerNames(const FakeLongLink::HttpRequestRecord& request) {
    std::vector<std::string> names;
    for (const auto& [name, value] : request.headers) names.push_back(name);
    return names;
}

std::string headerValue(const FakeLongLink::HttpRequestRecord& request, const std::string& name) {
    for (const auto& [n, value] : request.headers)
        if (n == name) return value;
    return {};
}

TEST_F(LongLinkTest, PostCarriesSignedHeadersInOrderAndTheJsonBody) {
    fake_->setSseScript("/qanmac/chat", {.chunks = {"data: ok\n"}});
    auto link = makeLink();
    SseOutcome outcome;
    const json body{{"question", "why"}, {"n", 2}};
    link->startSSEWithPath("/qanmac/chat", json{{"ignored", "yes"}},
                           json{{"X-Trace", "t-1"}, {"Accept", "text/plain"}}, body,
                           outcome.dataReceiver(), outcome.endReceiver());
    ASSERT_TRUE(outcome.waitForEnd());
    link.reset();

    ASSERT_EQ(fake_->snapshot().httpRequests.size(), 1u);
    const auto request = fake_->snapshot().httpRequests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/qanmac/chat") << "a POST carries no query";
    EXPECT_EQ(json::parse(request.body), body);
    EXPECT_EQ(request.body, body.dump());
    ASSERT_EQ(device_->signedBodies.size(), 1u);
    EXPECT_EQ(device_->signedBodies[0], body);

    const std::vector<std::string> ours{"Accept",
                                        "Connection",
                                        "X-Trace",
                                        "Content-Type",
                                        "User-Agent",
                                        "Ual-Access-Signature",
                                        "Ual-Access-Access-Token",
                                        "Origin"};
    auto names = headerNames(request);
    std::erase_if(names, [&](const std::string& n) {
        return std::find(ours.begin(), ours.end(), n) == ours.end();
    });
    EXPECT_EQ(names, ours);
    EXPECT_EQ(headerValue(request, "Accept"), "text/plain") << "the caller's header wins";
    EXPECT_EQ(headerValue(request, "Origin"), "https://feedback.release.invalid");
    EXPECT_EQ(headerValue(request, "Content-Type"), "application/json");
    EXPECT_EQ(headerValue(request, "Ual-Access-Signature"), "signed");

    for (const auto& line : logLines())
        EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
    EXPECT_EQ(outcome.data(), std::vector<std::string>{" ok"});
}

TEST_F(LongLinkTest, GetPutsTheQueryIntoTheURL) {
    struct Case {
        const char* name;
        std::optional<json> query;
        std::optional<json> postBody;
        uint64_t envType;
        std::string target;
        std::string origin;
    };
    const Case cases[] = {
        {"query sorted and encoded", json{{"b", "x y"}, {"a", 1}, {"list", {1, 2}}}, std::nullopt,
         0, "/g?a=1&b=x%20y&list%5B%5D=1&list%5B%5D=2", "https://feedback.release.invalid"},
        {"no query", std::nullopt, std::nullopt, 1, "/g", "https://feedback.dev.invalid"},
        {"empty post body is a GET", json{{"q", "1"}}, json::object(), 2, "/g?q=1",
         "https://feedback.dev.invalid"},
    };
    fake_->setSseScript("/g", {.chunks = {"data: x\n"}});
    auto link = makeLink();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device_->envType = c.envType;
        SseOutcome outcome;
        link->startSSEWithPath("/g", c.query, std::nullopt, c.postBody, outcome.dataReceiver(),
                               outcome.endReceiver());
        ASSERT_TRUE(outcome.waitForEnd());
        const auto request = fake_->snapshot().httpRequests.back();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, c.target);
        EXPECT_TRUE(request.body.empty());
        EXPECT_EQ(headerValue(request, "Origin"), c.origin);
    }
}

TEST_F(LongLinkTest, RefusesRequestsItCannotMake) {
    struct Case {
        const char* name;
        std::string path;
        std::optional<json> headers;
        std::optional<json> postBody;
        int64_t code;
        const char* message;  // nullptr: not checked
    };
    const Case cases[] = {
        {"empty path", "", std::nullopt, std::nullopt, QANLongLink::kErrorBadPath, "路径不能为空"},
        {"absolute URL", "http://elsewhere.invalid/steal", std::nullopt, std::nullopt,
         QANLongLink::kErrorBadPath, nullptr},
        {"scheme-relative URL", "//elsewhere.invalid/steal", std::nullopt, std::nullopt,
         QANLongLink::kErrorBadPath, nullptr},
        {"path with a line break", "/p\r\nHost: elsewhere", std::nullopt, std::nullopt,
         QANLongLink::kErrorBadPath, nullptr},
        {"header value with a line break", "/p", json{{"X-Note", "a\r\nX-Injected: 1"}},
         std::nullopt, QANLongLink::kErrorBadHeader, nullptr},
        {"header name with a colon", "/p", json{{"X-Bad: name", "v"}}, std::nullopt,
         QANLongLink::kErrorBadHeader, nullptr},
        {"body that is not UTF-8", "/p", std::nullopt, json{{"text", "\xff\xfe"}}, 316, nullptr},
    };
    auto link = makeLink();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SseOutcome outcome;
        link->startSSEWithPath(c.path, std::nullopt, c.headers, c.postBody, outcome.dataReceiver(),
                               outcome.endReceiver());
        const auto ends = outcome.ends();  // refused at once, on the caller's thread
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_FALSE(ends[0].first);
        EXPECT_EQ(ends[0].second.code, c.code);
        if (c.message) {
            EXPECT_EQ(ends[0].second.message, c.message);
        }
    }
    EXPECT_TRUE(fake_->snapshot().httpRequests.empty());
}

TEST_F(LongLinkTest, ThrowingDataReceiverDoesNotEndTheStream) {
    fake_->setSseScript("/t", {.chunks = {"data: 1\n", "data: 2\n"}});
    auto link = makeLink();
    SseOutcome outcome;
    auto record = outcome.dataReceiver();
    link->startSSEWithPath(
        "/t", std::nullopt, std::nullopt, std::nullopt,
        [record](const std::string& data) {
            record(data);
            throw std::runtime_error("receiver bug");
        },
        outcome.endReceiver());
    ASSERT_TRUE(outcome.waitForEnd());
    link.reset();
    EXPECT_EQ(outcome.data(), (std::vector<std::string>{" 1", " 2"}));
    ASSERT_EQ(outcome.ends().size(), 1u);
    EXPECT_TRUE(outcome.ends()[0].first);
}

TEST_F(LongLinkTest, DestroyingTheLinkEndsARunningRequestOnce) {
    fake_->setSseScript("/slow", {.chunks = {"data: first\n", "data: late\n"},
                                  .chunkGap = std::chrono::milliseconds(60000)});
    SseOutcome outcome;
    {
        auto link = makeLink();
        link->startSSEWithPath("/slow", std::nullopt, std::nullopt, std::nullopt,
                               outcome.dataReceiver(), outcome.endReceiver());
        ASSERT_TRUE(pumpUntil([&] { return !outcome.data().empty(); }));
    }
    EXPECT_EQ(outcome.data(), std::vector<std::string>{" first"});
    ASSERT_EQ(outcome.ends().size(), 1u);
    EXPECT_FALSE(outcome.ends()[0].first);
}

}  // namespace
}  // namespace longlink_test
