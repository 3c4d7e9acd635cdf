// What the stand-in refuses: paths outside its files, oversized requests and frames, scripting
// without the token, and input that is not HTTP at all; it goes on answering afterwards.

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_test.h"

namespace qan_backend::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using SafetyTest = BackendTest;

TEST_F(SafetyTest, OnlyCatalogueFilesAreServed) {
    ASSERT_EQ(backend_->request("GET", "/icons/lumen-notes.png").status, 200);
    const char* targets[] = {
        "/packages/../apps.json",
        "/icons/../accounts.json",
        "/icons/..%2faccounts.json",
        "/packages/%2e%2e/apps.json",
        "/packages/..",
        "/icons/",
        "/icons/.hidden.png",
        "/icons/sub/lumen-notes.png",
        "/icons//lumen-notes.png",
        "/packages/apps.json",
        "/packages/com.velmora.sample.lumennotes.apk/../../accounts.json",
        "/files/../apps.json",
        "/apps.json",
        "/icons/lumen-notes.png?x=/../../apps.json",
    };
    for (const char* target : targets) {
        const HttpResult result = backend_->request("GET", target);
        if (std::string(target).find('?') != std::string::npos) {
            // The query is not part of the path: the icon itself, nothing else.
            EXPECT_EQ(result.status, 200) << target;
            EXPECT_THAT(result.body, StartsWith("\x89PNG")) << target;
            continue;
        }
        EXPECT_EQ(result.status, 404) << target;
        EXPECT_THAT(result.body, ::testing::Not(HasSubstr("apps"))) << target;
    }
}

TEST_F(SafetyTest, OversizedRequestsAreRefusedAndTheServerGoesOn) {
    const HttpResult big =
        backend_->request("POST", "/v3/qanmac_device_hard_check", std::string(2 * 1024 * 1024, 'x'),
                          {{"Content-Type", "application/json"}});
    EXPECT_EQ(big.status, 413) << big.error;
    const HttpResult header = backend_->request("GET", "/icons/lumen-notes.png", {},
                                                {{"X-Long", std::string(20000, 'y')}});
    EXPECT_EQ(header.status, 431) << header.error;
    EXPECT_THAT(backend_->exchangeRaw("\x16\x03\x01 not http at all\r\n\r\n"), HasSubstr("400"));
    EXPECT_EQ(backend_->exchangeRaw(""), "");  // connected, sent nothing, closed
    EXPECT_EQ(backend_->request("GET", "/icons/lumen-notes.png").status, 200);
}

TEST_F(SafetyTest, ScriptingNeedsTheSettingsToken) {
    const std::string script = R"({"api": "qanmac_device_hard_check", "funcRet": 9})";
    EXPECT_EQ(backend_->request("POST", "/__qan-backend/script", script).status, 401);
    EXPECT_EQ(
        backend_
            ->request("POST", "/__qan-backend/script", script, {{"Authorization", "Bearer wrong"}})
            .status,
        401);
    EXPECT_EQ(backend_->request("GET", "/__qan-backend/requests").status, 401);
    EXPECT_FALSE(sendV3("qanmac_device_hard_check", nlohmann::json::object()).error);

    struct Case {
        const char* name;
        std::string body;
        std::string says;
    };
    const Case malformed[] = {
        {"not JSON", "{", "not JSON"},
        {"both keys", R"({"api": "a", "path": "/b"})", "exactly one"},
        {"unknown key", R"({"api": "a", "reply": 1})", "unknown key reply"},
        {"scripting path", R"({"path": "/__qan-backend/requests"})", "scripting path"},
        {"header injection", R"({"api": "a", "funcRet": 1, "errorMsg": "x\r\nSet-Cookie: y"})",
         "printable ASCII"},
        {"no uses", R"({"api": "a", "times": 0})", "times"},
    };
    for (const auto& c : malformed) {
        const HttpResult result =
            backend_->request("POST", "/__qan-backend/script", c.body, {}, true);
        EXPECT_EQ(result.status, 400) << c.name;
        EXPECT_THAT(result.body, HasSubstr(c.says)) << c.name;
    }
    EXPECT_EQ(backend_->putFile("../escape", "x"), "");
    EXPECT_EQ(backend_->request("PUT", "/__qan-backend/files/..%2fx", "x", {}, true).status, 400);
}

TEST_F(SafetyTest, TheLongLinkTakesOnlyItsPathAndBoundedFrames) {
    namespace websocket = boost::beast::websocket;
    boost::asio::io_context io;
    const auto connect = [&](const std::string& target, std::string& failure) {
        auto ws = std::make_unique<websocket::stream<boost::beast::tcp_stream>>(io);
        boost::beast::get_lowest_layer(*ws).expires_after(std::chrono::seconds(20));
        boost::beast::get_lowest_layer(*ws).connect(
            {boost::asio::ip::make_address("127.0.0.1"), backend_->port()});
        boost::beast::error_code ec;
        ws->handshake("127.0.0.1", target, ec);
        failure = ec ? ec.message() : "";
        return ws;
    };
    std::string failure;
    connect("/somewhere/else", failure);
    EXPECT_FALSE(failure.empty()) << "an upgrade elsewhere was accepted";

    auto ws = connect("/qanmac/subscribe", failure);
    ASSERT_EQ(failure, "");
    ASSERT_TRUE(waitUntil([&] { return backend_->longLinkConnections().size() == 1; }));
    boost::beast::error_code ec;
    ws->write(boost::asio::buffer(std::string(128 * 1024, 'z')), ec);
    boost::beast::flat_buffer buffer;
    ws->read(buffer, ec);  // the stand-in closes a connection whose frame is too large
    EXPECT_TRUE(ec) << "an oversized frame was taken";
    EXPECT_TRUE(waitUntil([&] { return backend_->longLinkConnections().empty(); }));
    EXPECT_EQ(backend_->request("GET", "/icons/lumen-notes.png").status, 200);
}

}  // namespace
}  // namespace qan_backend::testing
