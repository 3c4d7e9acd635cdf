#include "QANSocketClient/QANSocketEngine.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine_test_support.h"
#include "qan/paths/paths.h"
#include "test_server_process.h"

using piplet::testing::awaitOutcome;
using piplet::testing::EngineTestBase;
using piplet::testing::eventually;
using piplet::testing::fulfil;
using piplet::testing::Outcome;
using piplet::testing::TestServerProcess;
using StringMap = std::map<std::string, std::string>;

namespace {

// Records what the engine asks of the service starter; starts nothing unless told to.
struct FakeStarter {
    std::mutex mutex;
    std::vector<std::string> calls;
    bool launchAgentResult = false;
    bool taskResult = false;
    std::string defaultPath;
    std::function<bool()> onLaunchAgent;

    QANServiceStarter starter() {
        QANServiceStarter s;
        s.startLaunchAgent = [this] {
            std::lock_guard lock(mutex);
            calls.push_back("launchAgent");
            return onLaunchAgent ? onLaunchAgent() : launchAgentResult;
        };
        s.startWithTask = [this](const std::string& path) {
            std::lock_guard lock(mutex);
            calls.push_back("task:" + path);
            return taskResult;
        };
        s.defaultServerPath = [this] {
            std::lock_guard lock(mutex);
            calls.push_back("defaultPath");
            return defaultPath;
        };
        return s;
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

struct JoinOnExit {
    std::thread& thread;
    ~JoinOnExit() {
        if (thread.joinable()) thread.join();
    }
};

// Stops an engine before the test's locals that its handlers use go away.
struct StopOnExit {
    std::unique_ptr<QANSocketEngine>& engine;
    ~StopOnExit() { engine.reset(); }
};

class EngineTest : public EngineTestBase {
  protected:
    // An engine connected as "appstore" to a server started with `serverFlags`.
    void start(std::vector<std::string> serverFlags) {
        server_ = std::make_unique<TestServerProcess>(socketPath(), flags(std::move(serverFlags)));
        ASSERT_TRUE(server_->started()) << server_->error();
        engine_ = std::make_unique<QANSocketEngine>(server_->socketPath(), fake_.starter());
        ASSERT_TRUE(engine_->connect("appstore", getpid()));
    }

    // The engine goes first: its threads stop before the server and the root disappear. The
    // server's log goes too, so a table's next case starts from nothing.
    void endCase() {
        engine_.reset();
        server_.reset();
        std::filesystem::remove(serverLog());
    }
    void TearDown() override {
        endCase();
        EngineTestBase::TearDown();
    }

    Outcome request(const QANSocketMsgData& request, int timeoutMs = 30000) {
        auto promise = std::make_shared<std::promise<Outcome>>();
        auto future = promise->get_future();
        EXPECT_TRUE(engine_->sendRequest(request, fulfil(promise), timeoutMs));
        auto outcome = awaitOutcome(future);
        if (!outcome) {
            ADD_FAILURE() << "no outcome for request " << request.action;
            return {};
        }
        return *outcome;
    }

    FakeStarter fake_;
    std::unique_ptr<TestServerProcess> server_;
    std::unique_ptr<QANSocketEngine> engine_;
};

QANSocketMsgData record(const std::string& action, const std::string& to = "engine") {
    QANSocketMsgData message;
    message.action = action;
    message.to = to;
    return message;
}

}  // namespace

// What the engine writes: type, from and pid are its own; the rest is the caller's.
TEST_F(EngineTest, OutgoingRecordsCarryTheEnginesIdentity) {
    ASSERT_NO_FATAL_FAILURE(start({"--mode", "silent"}));
    QANSocketMsgData asRequest = record("notify");
    asRequest.type = "request";
    asRequest.from = "someoneElse";
    asRequest.pid = 1;
    ASSERT_TRUE(engine_->sendMessage(asRequest));
    ASSERT_TRUE(engine_->sendRequest(record("withTimeout"), nullptr, 5000));
    ASSERT_TRUE(engine_->sendRequest(record("noTimeout"), nullptr, 0));
    ASSERT_TRUE(eventually([&] { return recordsWithAction("noTimeout").size() == 1; }));

    const auto registration = recordsWithAction("regist");
    ASSERT_EQ(registration.size(), 1u);
    EXPECT_EQ(registration[0].dump(), nlohmann::json({{"action", "regist"},
                                                      {"from", "appstore"},
                                                      {"pid", getpid()},
                                                      {"to", ""},
                                                      {"type", "event"}})
                                          .dump());

    const nlohmann::json event = recordsWithAction("notify").at(0);
    EXPECT_EQ(event["type"], "event");
    EXPECT_EQ(event["from"], "appstore");
    EXPECT_EQ(event["pid"], getpid());
    EXPECT_EQ(event["to"], "engine");

    const nlohmann::json timed = recordsWithAction("withTimeout").at(0);
    EXPECT_EQ(timed["type"], "request");
    EXPECT_EQ(timed["timeout_ms"], 5000);
    const nlohmann::json untimed = recordsWithAction("noTimeout").at(0);
    EXPECT_FALSE(untimed.contains("timeout_ms"));
    for (const auto& r : {timed, untimed}) {
        const std::string id = r.value("request_id", "");
        EXPECT_EQ(id.size(), 16u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    }
    EXPECT_NE(timed["request_id"], untimed["request_id"]);
}

TEST_F(EngineTest, ReadyEngineSaysSoWhenRegistering) {
    server_ = std::make_unique<TestServerProcess>(socketPath(), flags({"--mode", "silent"}));
    ASSERT_TRUE(server_->started()) << server_->error();
    engine_ = std::make_unique<QANSocketEngine>(server_->socketPath(), fake_.starter());
    engine_->engineReady = true;
    ASSERT_TRUE(engine_->connect("engine", 4242));
    ASSERT_TRUE(eventually([&] { return recordsWithAction("regist").size() == 1; }));
    const nlohmann::json registration = recordsWithAction("regist")[0];
    EXPECT_EQ(registration["info"], nlohmann::json({{"engineIsReady", "true"}}));
    EXPECT_EQ(registration["pid"], 4242);
    EXPECT_EQ(registration["to"], "");
}

// The service's answer reaches the callback with its code and info, whatever the code.
TEST_F(EngineTest, ResponsesCompleteTheirRequests) {
    struct Case {
        std::string serverError;
        int64_t code;
    };
    for (const Case& c : {Case{"0", 0}, Case{"1001", 1001}, Case{"10000", 10000}}) {
        SCOPED_TRACE(c.serverError);
        ASSERT_NO_FATAL_FAILURE(start({"--mode", "respond", "--response-error", c.serverError}));
        QANSocketMsgData ask = record("getAndroidDiskInfo");
        ask.info = StringMap{{"path", "/data"}};
        auto [response, code] = request(ask);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(response.error_code, c.code);
        EXPECT_EQ(response.type, "response");
        EXPECT_EQ(response.action, "getAndroidDiskInfo");
        EXPECT_EQ(response.info, ask.info);
        endCase();
    }
}

// An echoing peer turns the engine's own request into an incoming one, so one process shows
// both sides: how a request is answered and how the answer completes the request.
TEST_F(EngineTest, IncomingRequestsAreAnsweredByTheirHandler) {
    struct Case {
        std::string name;
        std::function<void(QANSocketEngine&, std::thread& later)> install;
        int64_t code;
        std::string action;  // error responses name the request's; a handler's, its own
        StringMap info;
    };
    const std::vector<Case> cases = {
        {"no handler",
         [](QANSocketEngine&, std::thread&) {},
         1004,
         "ask",
         {{"error", "未找到请求处理器"}}},
        {"handler raises",
         [](QANSocketEngine& e, std::thread&) {
             e.registerRequestHandler("ask",
                                      [](const QANSocketMsgData&, QANSocketEngine::Responder) {
                                          throw std::runtime_error("磁盘不可用");
                                      });
         },
         1003,
         "ask",
         {{"error", "磁盘不可用"}}},
        {"handler answers",
         [](QANSocketEngine& e, std::thread&) {
             e.registerRequestHandler(std::map<std::string, QANSocketEngine::RequestHandler>{
                 {"ask", [](const QANSocketMsgData& req, QANSocketEngine::Responder respond) {
                      QANSocketMsgData answer;
                      answer.action = "answered";
                      answer.info = StringMap{{"echo", req.info->at("q")}};
                      respond(answer);
                  }}});
         },
         0,
         "answered",
         {{"echo", "42"}}},
        {"handler answers later from another thread",
         [](QANSocketEngine& e, std::thread& later) {
             e.registerRequestHandler(
                 "ask", [&later](const QANSocketMsgData&, QANSocketEngine::Responder respond) {
                     later = std::thread([respond] {
                         QANSocketMsgData answer;
                         answer.error_code = 7;
                         answer.info = StringMap{};
                         respond(answer);
                     });
                 });
         },
         7,
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start({"--mode", "echo"}));
        std::thread later;
        JoinOnExit joinLater{later};
        c.install(*engine_, later);
        QANSocketMsgData ask = record("ask", "appstore");
        ask.info = StringMap{{"q", "42"}};
        auto [response, code] = request(ask);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(response.info, std::optional<StringMap>(c.info));
        EXPECT_EQ(response.action, c.action);
        EXPECT_EQ(response.to, "appstore");
        EXPECT_EQ(response.from, "appstore");
        endCase();
    }
}

TEST_F(EngineTest, EventsReachTheHandlerOfTheirActionInOrder) {
    ASSERT_NO_FATAL_FAILURE(start({"--mode", "echo"}));
    std::mutex mutex;
    std::vector<std::string> seen;
    auto handler = [&](const QANSocketMsgData& message) {
        std::lock_guard lock(mutex);
        seen.push_back(message.action + ":" + message.info->at("n"));
    };
    StopOnExit stop{engine_};
    engine_->registerMessageHandler({{"first", handler}, {"second", handler}});
    for (const auto& [action, n] : std::vector<std::pair<std::string, std::string>>{
             {"first", "1"}, {"unhandled", "2"}, {"second", "3"}, {"first", "4"}}) {
        QANSocketMsgData event = record(action);
        event.info = StringMap{{"n", n}};
        ASSERT_TRUE(engine_->sendMessage(event));
    }
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return seen.size() == 3;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (std::vector<std::string>{"first:1", "second:3", "first:4"}));
}

// Frames that are not records are dropped and the connection goes on.
TEST_F(EngineTest, BadFramesDoNotLoseTheConnection) {
    for (const std::string step : {"malformed", "zero", "raw:{\"type\":1}", "raw:[]"}) {
        SCOPED_TRACE(step);
        ASSERT_NO_FATAL_FAILURE(start({"--mode", "respond", "--on-connect", step}));
        auto [response, code] = request(record("after"));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(response.action, "after");
        EXPECT_EQ(recordsWithAction("regist").size(), 1u);
        endCase();
    }
}

// The service keeps a request's time; the engine only completes it by response or restart.
TEST_F(EngineTest, ServiceRestartFailsEveryPendingRequestOnce) {
    ASSERT_NO_FATAL_FAILURE(start({"--mode", "respond", "--response-delay-ms", "1500"}));
    auto first = std::make_shared<std::promise<Outcome>>();
    auto second = std::make_shared<std::promise<Outcome>>();
    auto firstFuture = first->get_future();
    auto secondFuture = second->get_future();
    ASSERT_TRUE(engine_->sendRequest(record("a"), fulfil(first), 100));
    ASSERT_TRUE(engine_->sendRequest(record("b"), fulfil(second), 100));
    engine_->cleanupPendingRequestsWhenServiceRestart();
    for (auto* future : {&firstFuture, &secondFuture}) {
        auto outcome = awaitOutcome(*future);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->second, 1002);
        EXPECT_EQ(outcome->first.info,
                  std::optional<StringMap>(StringMap{{"error", "Service异常"}}));
        EXPECT_EQ(outcome->first.request_id, "");
    }
    // Answers arrive in order, so once this one is back the late ones for a and b were
    // dropped (a second call of their callbacks would have failed the test).
    auto [response, code] = request(record("c"));
    EXPECT_EQ(response.action, "c");
}

// A service that goes away for good: the client gives up reconnecting, the engine fails what
// is pending with 1002 and starts the service again, and registers on the new connection.
TEST_F(EngineTest, LostServiceIsRestartedAndPendingRequestsFail) {
    ASSERT_NO_FATAL_FAILURE(start({"--mode", "silent"}));
    std::atomic<bool> restarted{false};
    StopOnExit stop{engine_};
    fake_.onLaunchAgent = [&] {
        if (!restarted.exchange(true)) return server_->restart();
        return true;
    };
    auto pending = std::make_shared<std::promise<Outcome>>();
    auto future = pending->get_future();
    ASSERT_TRUE(engine_->sendRequest(record("never"), fulfil(pending), 0));
    ASSERT_TRUE(eventually([&] { return recordsWithAction("never").size() == 1; }));
    server_->stop();

    auto outcome = awaitOutcome(future, std::chrono::seconds(60));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->second, 1002);
    ASSERT_TRUE(eventually([&] { return recordsWithAction("regist").size() == 2; },
                           std::chrono::seconds(30)));
    EXPECT_TRUE(restarted.load());
}

TEST_F(EngineTest, ConnectStartsTheServiceBetweenRounds) {
    struct Case {
        std::string name;
        bool serviceComesUp;
        QANSocketClient::MonitorEvent last;
        int lastCode;
    };
    for (const Case& c :
         {Case{"service starts", true, QANSocketClient::MonitorEvent::ConnectSuccess, 0},
          Case{"service never starts", false, QANSocketClient::MonitorEvent::ConnectFailed,
               ENOENT}}) {
        SCOPED_TRACE(c.name);
        FakeStarter fake;
        fake.onLaunchAgent = [&] {
            if (!c.serviceComesUp) return false;
            server_ =
                std::make_unique<TestServerProcess>(socketPath(), flags({"--mode", "silent"}));
            return server_->started();
        };
        engine_ = std::make_unique<QANSocketEngine>(socketPath().string(), fake.starter());
        engine_->setMaxConnectRetries(1);
        std::mutex mutex;
        std::vector<std::pair<QANSocketClient::MonitorEvent, int>> events;
        StopOnExit stop{engine_};
        engine_->setMonitorCallback(
            [&](QANSocketClient::MonitorEvent e, int code, const std::string&) {
                std::lock_guard lock(mutex);
                events.emplace_back(e, code);
            });
        EXPECT_EQ(engine_->connect("appstore", getpid()), c.serviceComesUp);
        {
            std::lock_guard lock(mutex);
            ASSERT_GE(events.size(), 2u);
            EXPECT_EQ(events.front().first, QANSocketClient::MonitorEvent::ConnectStart);
            EXPECT_EQ(events.back().first, c.last);
            EXPECT_EQ(events.back().second, c.lastCode);
        }
        EXPECT_EQ(fake.taken().front(), "launchAgent");
        endCase();
    }
}

using EngineServiceTest = EngineTestBase;

TEST_F(EngineServiceTest, EnsureServiceRunningChoosesTheStart) {
    struct Case {
        std::string name;
        bool useTask;
        std::string serverPath;
        bool launchAgent;
        std::string defaultPath;
        bool expected;
        std::vector<std::string> calls;
        std::string serverPathAfter;
    };
    const std::vector<Case> cases = {
        {"direct start without a path", true, "", true, "/d/Servalo", false, {}, ""},
        {"direct start", true, "/s/Servalo", true, "", true, {"task:/s/Servalo"}, "/s/Servalo"},
        {"launch agent",
         false,
         "/s/Servalo",
         true,
         "/d/Servalo",
         true,
         {"launchAgent"},
         "/s/Servalo"},
        {"fallback to the default executable",
         false,
         "",
         false,
         "/d/Servalo",
         true,
         {"launchAgent", "defaultPath", "task:/d/Servalo"},
         "/d/Servalo"},
        {"no default executable",
         false,
         "/s/Servalo",
         false,
         "",
         false,
         {"launchAgent", "defaultPath"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStarter fake;
        fake.launchAgentResult = c.launchAgent;
        fake.taskResult = true;
        fake.defaultPath = c.defaultPath;
        QANSocketEngine engine(socketPath().string(), fake.starter());
        engine.setUseTaskFallback(c.useTask);
        engine.setServerPath(c.serverPath);
        EXPECT_EQ(engine.ensureServiceRunning(), c.expected);
        EXPECT_EQ(fake.taken(), c.calls);
        EXPECT_EQ(engine.serverPath(), c.serverPathAfter);
    }
}

TEST_F(EngineServiceTest, RequestIdsAreDistinctAndFromTheAlphabet) {
    QANSocketEngine engine(socketPath().string(), QANServiceStarter{});
    std::set<std::string> ids;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = engine.generateRequestId();
        ASSERT_EQ(id.size(), 16u);
        ASSERT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2000u);
}

TEST_F(EngineServiceTest, SharedEngineTalksOnThePerUserSocket) {
    const auto path = qan::paths::tmp() / ("qanMac." + std::to_string(getuid()) + ".socket");
    TestServerProcess server(path, flags({"--mode", "silent"}));
    ASSERT_TRUE(server.started()) << server.error();
    QANSocketEngine& engine = getSharedQANSocketEngineInstance();
    EXPECT_EQ(&engine, &getSharedQANSocketEngineInstance());
    struct DisconnectOnExit {
        QANSocketEngine& engine;
        ~DisconnectOnExit() { engine.disconnect(); }
    } disconnect{engine};
    ASSERT_TRUE(engine.connect("appstore", getpid()));
    EXPECT_TRUE(eventually([&] { return recordsWithAction("regist").size() == 1; }));
}

// A record that cannot be written never goes out and is never answered, so its callback is
// released at once; one refused only because the client is not connected stays pending.
TEST_F(EngineServiceTest, UnwritableRequestDoesNotStayPending) {
    struct Case {
        std::string name;
        std::string action;
        bool kept;
    };
    QANSocketEngine engine(socketPath().string(), QANServiceStarter{});
    for (const Case& c :
         {Case{"queued while unconnected", "ask", true}, Case{"not UTF-8", "ask\xff", false}}) {
        SCOPED_TRACE(c.name);
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> watch = token;
        EXPECT_FALSE(engine.sendRequest(
            record(c.action), [token](const QANSocketMsgData&, int64_t) {}, 0));
        token.reset();
        EXPECT_EQ(!watch.expired(), c.kept);
    }
}

TEST_F(EngineTest, SecretsStayOutOfTheLog) {
    // The bypass sees what the file logger writes (standard-output mode skips it).
    QANMacLog::setupIsRelease(true, "piplet.engine.secrets", "", QANMacLogLevelInfo, false);
    static std::mutex mutex;
    static std::vector<std::string> lines;
    QANMacLog::registerBypassHandler([](QANMacLogLevel, const std::string&, const std::string&,
                                        const std::string&, int32_t, const std::string& message) {
        std::lock_guard lock(mutex);
        lines.push_back(message);
    });
    struct Unregister {
        ~Unregister() { QANMacLog::registerBypassHandler(nullptr); }
    } unregister;
    ASSERT_NO_FATAL_FAILURE(start({"--mode", "echo"}));
    QANSocketMsgData login = record("login");
    login.info = StringMap{{"token", "s3cr3t-t0ken"}, {"userPassword", "hunter2"}, {"user", "ann"}};
    ASSERT_TRUE(engine_->sendMessage(login));
    ASSERT_TRUE(eventually([&] { return recordsWithAction("login").size() == 1; }));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        for (const auto& line : lines) {
            if (line.find("收到消息") != std::string::npos &&
                line.find("<redacted>") != std::string::npos)
                return true;
        }
        return false;
    }));
    std::lock_guard lock(mutex);
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("s3cr3t-t0ken"), std::string::npos) << line;
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    }
}
