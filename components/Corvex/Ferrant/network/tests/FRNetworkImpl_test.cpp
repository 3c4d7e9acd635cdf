#include "FerrantNetwork/FRNetworkImpl.h"

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CorvexTesting/FakeBackend.h"
#include "Ferrant/core/FRNetworkProtocols.h"
#include "HttpLog.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/testing/LoggersReset.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/testsupport/test_root.h"

namespace {

using namespace ferrant;
using namespace std::chrono_literals;

struct Request final : LoderoTalonHttpRequestProtocol {
    std::optional<std::string> url, method, body;
    std::optional<nlohmann::json> query, headers;
    std::optional<std::string> requestUrl() const override { return url; }
    std::optional<std::string> requestMethod() const override { return method; }
    std::optional<nlohmann::json> parameters() const override { return query; }
    std::optional<std::string> httpBody() const override { return body; }
    std::optional<nlohmann::json> headerFields() const override { return headers; }
};

struct Outcome {
    std::optional<std::string> body;
    int64_t status = -1;
    QANError error;
};

class FRNetworkImplTest : public ::testing::Test {
  protected:
    FRNetworkImplTest() {
        // The HTTP client logs through the bundle's logger, which a program sets up first.
        QANMacLog::setupIsRelease(true, "ferrant-net", "");
        QANMacHttpEnvironment env = QANMacHttpEnvironment::standalone();
        env.completionQueue = &queue_;
        client_ = std::make_unique<QANMacHttp>(std::move(env));
        impl_ = std::make_shared<FRNetworkImpl>(*client_);
    }
    ~FRNetworkImplTest() override {
        // What ends with the client logs on its completion queue; every line is written
        // before the logger goes.
        client_.reset();
        queue_.sync([] {});
        qanmac_http::waitForLogWrites();
        qanmaclog::testing::resetLoggers();
    }

    Outcome send(std::shared_ptr<const LoderoTalonHttpRequestProtocol> request) {
        auto promise = std::make_shared<std::promise<Outcome>>();
        auto future = promise->get_future();
        impl_->sendRequest(std::move(request), [promise](std::optional<std::string> body,
                                                         int64_t status, const QANError& error) {
            promise->set_value(Outcome{std::move(body), status, error});
        });
        if (future.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "no completion within 10 s";
            return {};
        }
        return future.get();
    }

    qan::testsupport::TestRoot root_;
    corvex::testing::FakeBackend backend_;
    qan::dispatch::SerialQueue queue_{"FRNetworkImplTest"};
    std::unique_ptr<QANMacHttp> client_;
    std::shared_ptr<FRNetworkImpl> impl_;
};

TEST_F(FRNetworkImplTest, PostsTheBodyWithQueryAndHeaders) {
    backend_.setReply("/v3/config/pull", {.body = R"({"ret_code":0})"});
    auto request = std::make_shared<Request>();
    request->url = backend_.baseUrl() + "/v3/config/pull";
    request->body = std::string("{\"cipher_text\":\"\\u0000x\"}");
    request->query = nlohmann::json{{"k", "v w"}};
    request->headers = nlohmann::json{{"Content-Type", "application/json"}};

    const Outcome outcome = send(request);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.body, R"({"ret_code":0})");
    ASSERT_EQ(backend_.requestCount(), 1u);
    const auto seen = backend_.requests().front();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/v3/config/pull?k=v%20w");
    EXPECT_EQ(seen.body, *request->body);
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
}

TEST_F(FRNetworkImplTest, StatusesAndFailuresComeBackUnjudged) {
    backend_.setReply("/missing", {.status = 404, .body = "nope"});
    backend_.setReply("/drop", {.dropConnection = true});
    auto request = std::make_shared<Request>();

    request->url = backend_.baseUrl() + "/missing";
    request->method = "GET";
    const Outcome missing = send(request);
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.error);
    EXPECT_FALSE(missing.body);
    EXPECT_EQ(backend_.requests().back().method, "GET");

    request->url = backend_.baseUrl() + "/drop";
    request->method.reset();
    const Outcome dropped = send(request);
    EXPECT_EQ(dropped.status, 0);
    EXPECT_TRUE(dropped.error);
}

TEST_F(FRNetworkImplTest, RequestsWithoutUrlFailAtOnceAndSendNothing) {
    for (auto request : {std::shared_ptr<Request>(), std::make_shared<Request>()}) {
        const Outcome outcome = send(request);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.error.domain, kFRNetworkImplDomain);
        EXPECT_EQ(outcome.error.code, 0);
    }
    EXPECT_EQ(backend_.requestCount(), 0u);

    // A mediator without an implementation sends nothing and never completes.
    bool called = false;
    FRNetworkMediator(nullptr).sendRequest(std::make_shared<Request>(),
                                           [&](auto, auto, const auto&) { called = true; });
    EXPECT_FALSE(called);
}

}  // namespace
