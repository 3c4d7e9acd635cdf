#include "KestromIpc/SocketDataSender.h"

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine_test_support.h"
#include "test_server_process.h"

using piplet::testing::EngineTestBase;
using piplet::testing::eventually;
using piplet::testing::TestServerProcess;
using StringMap = SocketDataSender::StringMap;

namespace {

TEST(SocketDataSenderConversion, DictionaryKeepsTextsAndNumbersOnly) {
    struct Case {
        std::string name;
        nlohmann::json dictionary;
        StringMap expected;
    };
    const std::vector<Case> cases = {
        {"texts and numbers",
         {{"name", "微信"},
          {"count", 5},
          {"list", {1, 2}},
          {"nested", {{"a", "b"}}},
          {"none", nullptr}},
         {{"name", "微信"}, {"count", "5"}}},
        {"number forms",
         {{"negative", -3},
          {"big", 18446744073709551615ull},
          {"half", 1.5},
          {"whole", 2.0},
          {"yes", true}},
         {{"negative", "-3"},
          {"big", "18446744073709551615"},
          {"half", "1.5"},
          {"whole", "2"},
          {"yes", "1"}}},
        {"nothing", nullptr, {}},
        {"not a dictionary", nlohmann::json::array({"a", "b"}), {}},
        {"empty", nlohmann::json::object(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SocketDataSender::changeDictionaryToStdMap(c.dictionary), c.expected);
    }
}

TEST(SocketDataSenderConversion, MapBecomesDictionaryOnlyWhenPresent) {
    EXPECT_EQ(SocketDataSender::changeStdMapToDictionary(std::nullopt), std::nullopt);
    EXPECT_EQ(SocketDataSender::changeStdMapToDictionary(StringMap{}), nlohmann::json::object());
    EXPECT_EQ(SocketDataSender::changeStdMapToDictionary(StringMap{{"k", "v"}}),
              nlohmann::json({{"k", "v"}}));
}

TEST(SocketDataSenderConversion, ErrorCarriesTheResponsesCodeAndText) {
    struct Case {
        std::string name;
        int64_t code;
        std::optional<StringMap> info;
        std::optional<QANError> expected;
    };
    const std::vector<Case> cases = {
        {"success", 0, StringMap{{"error", "ignored"}}, std::nullopt},
        {"error text", 1004, StringMap{{"error", "未找到请求处理器"}},
         QANError{"SocketErrorDomain", 1004, "未找到请求处理器"}},
        {"empty error text", 1001, StringMap{{"error", ""}},
         QANError{"SocketErrorDomain", 1001, "ipc请求异常"}},
        {"no info", 1002, std::nullopt, QANError{"SocketErrorDomain", 1002, "ipc请求异常"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QANSocketMsgData response;
        response.info = c.info;
        EXPECT_EQ(SocketDataSender::errorForResponse(response, c.code), c.expected);
    }
}

class SocketDataSenderTest : public EngineTestBase {
  protected:
    void SetUp() override {
        EngineTestBase::SetUp();
        server_ = std::make_unique<TestServerProcess>(socketPath(), flags({"--mode", "echo"}));
        ASSERT_TRUE(server_->started()) << server_->error();
        engine_ = std::make_unique<QANSocketEngine>(server_->socketPath(), QANServiceStarter{});
        ASSERT_TRUE(engine_->connect("appstore", getpid()));
    }
    void TearDown() override {
        engine_.reset();
        server_.reset();
    }

    std::unique_ptr<TestServerProcess> server_;
    std::unique_ptr<QANSocketEngine> engine_;
};

TEST_F(SocketDataSenderTest, EventsGoToTheReceiverOrTheBroadcastTarget) {
    struct Case {
        std::string action;
        std::string from;
        std::optional<std::string> to;
        bool sent;
        std::string wireTo;
    };
    const std::vector<Case> cases = {
        {"toEngine", "appstore", "engine", true, "engine"},
        {"toNobody", "appstore", std::nullopt, true, "boastcast"},
        {"toEmpty", "appstore", "", true, ""},
        {"noSender", "", "engine", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(SocketDataSender::sendMessage(c.action, c.from, {{"n", 1}}, c.to, *engine_),
                  c.sent);
    }
    ASSERT_TRUE(eventually([&] { return recordsWithAction("toEmpty").size() == 1; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const auto records = recordsWithAction(c.action);
        ASSERT_EQ(records.size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        EXPECT_EQ(records[0]["type"], "event");
        EXPECT_EQ(records[0]["to"], c.wireTo);
        EXPECT_EQ(records[0]["info"], nlohmann::json({{"n", "1"}}));
    }
}

// Through an echoing peer the request comes back to this engine's own handler, whose answer
// (or failure) is what the callback sees.
TEST_F(SocketDataSenderTest, RequestsReportTheAnswerAsDictionaryAndError) {
    engine_->registerRequestHandler(std::map<std::string, QANSocketEngine::RequestHandler>{
        {"answer",
         [](const QANSocketMsgData& request, QANSocketEngine::Responder respond) {
             QANSocketMsgData answer;
             answer.info = StringMap{{"got", request.info->at("n")}};
             respond(answer);
         }},
        {"fail", [](const QANSocketMsgData&, QANSocketEngine::Responder) {
             throw std::runtime_error("安装失败");
         }}});
    struct Case {
        std::string action;
        std::optional<nlohmann::json> info;
        std::optional<QANError> error;
    };
    const std::vector<Case> cases = {
        {"answer", nlohmann::json({{"got", "7"}}), std::nullopt},
        {"fail", nlohmann::json({{"error", "安装失败"}}),
         QANError{"SocketErrorDomain", 1003, "安装失败"}},
        {"nobody", nlohmann::json({{"error", "未找到请求处理器"}}),
         QANError{"SocketErrorDomain", 1004, "未找到请求处理器"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        using Result = std::pair<std::optional<nlohmann::json>, std::optional<QANError>>;
        auto promise = std::make_shared<std::promise<Result>>();
        auto future = promise->get_future();
        ASSERT_TRUE(SocketDataSender::sendRequest(
            c.action, "appstore", {{"n", 7}}, "appstore",
            [promise](const std::optional<nlohmann::json>& info,
                      const std::optional<QANError>& error) {
                promise->set_value({info, error});
            },
            *engine_));
        ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        auto [info, error] = future.get();
        EXPECT_EQ(info, c.info);
        EXPECT_EQ(error, c.error);
    }
    const auto sent = recordsWithAction("answer");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0]["timeout_ms"], 30000);
}

TEST_F(SocketDataSenderTest, RequestWithoutSenderIsNotSent) {
    bool called = false;
    EXPECT_FALSE(SocketDataSender::sendRequest(
        "ask", "", {}, "engine",
        [&](const std::optional<nlohmann::json>&, const std::optional<QANError>&) {
            called = true;
        },
        1000, *engine_));
    // A request without a callback still goes out.
    EXPECT_TRUE(
        SocketDataSender::sendRequest("loose", "appstore", {}, "engine", nullptr, 1000, *engine_));
    ASSERT_TRUE(eventually([&] { return recordsWithAction("loose", "request").size() == 1; }));
    EXPECT_TRUE(recordsWithAction("ask").empty());
    EXPECT_FALSE(called);
}

}  // namespace
