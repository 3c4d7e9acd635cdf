// The real qan-engine program against a fake service: registration, the ready broadcast,
// heartbeats, answers, and the scripting flags.

#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "fake_service.h"
#include "qan/testsupport/test_root.h"
#include "qan_engine/engine_messages.h"

namespace qan_engine {
namespace {

using testing::ChildProcess;
using testing::FakeService;

FakeService::Match action(const std::string& name) {
    return [name](const QANSocketMsgData& m) { return m.action == name; };
}

FakeService::Match answerTo(const std::string& requestId) {
    return [requestId](const QANSocketMsgData& m) {
        return m.type == "response" && m.request_id == requestId;
    };
}

QANSocketMsgData requestFrom(const std::string& from, const std::string& action,
                             const std::string& id, Info info = {}) {
    QANSocketMsgData message;
    message.type = "request";
    message.action = action;
    message.from = from;
    message.to = "engine";
    message.request_id = id;
    message.timeout_ms = 30000;
    message.info = std::move(info);
    return message;
}

QANSocketMsgData eventFrom(const std::string& from, const std::string& action, Info info = {}) {
    QANSocketMsgData message = requestFrom(from, action, "", std::move(info));
    message.type = "event";
    message.timeout_ms = 0;
    return message;
}

class EngineProcessTest : public ::testing::Test {
  protected:
    qan::testsupport::TestRoot root;
    std::filesystem::path socket = root.path() / "s.sock";
    std::unique_ptr<FakeService> service = std::make_unique<FakeService>(socket);
    std::unique_ptr<ChildProcess> engine;

    void SetUp() override { ASSERT_TRUE(service->ok()) << service->error(); }

    void TearDown() override {
        if (engine) engine->stop();
        if (HasFailure()) {
            std::ifstream out(root.path() / "engine.out");
            std::cerr << "engine output:\n" << out.rdbuf() << "\n";
        }
    }

    void startEngine(std::vector<std::string> flags) {
        std::vector<std::string> argv = {QAN_ENGINE_EXE,
                                         "--socket",
                                         socket.string(),
                                         "--data-dir",
                                         (root.path() / "data").string(),
                                         "--log-stderr"};
        argv.insert(argv.end(), flags.begin(), flags.end());
        engine = std::make_unique<ChildProcess>(argv, root.path() / "engine.out");
        ASSERT_TRUE(engine->started()) << engine->error();
    }

    // A request the engine must answer; its answer.
    QANSocketMsgData ask(const QANSocketMsgData& request) {
        EXPECT_TRUE(service->send(request));
        auto response = service->waitFor(answerTo(request.request_id));
        EXPECT_TRUE(response) << "no answer to " << request.action;
        return response.value_or(QANSocketMsgData{});
    }
};

TEST_F(EngineProcessTest, JoinsAnnouncesReadinessAndBeats) {
    struct Case {
        std::string role;
        bool heartbeats;
    };
    for (const Case& c : {Case{"engine", true}, Case{"wine", false}}) {
        SCOPED_TRACE(c.role);
        service.reset();
        service = std::make_unique<FakeService>(socket);
        ASSERT_TRUE(service->ok()) << service->error();
        startEngine({"--role", c.role, "--heartbeat-ms", "20", "-reportUUID", "U-7"});

        auto regist = service->waitFor(action("regist"));
        ASSERT_TRUE(regist);
        EXPECT_EQ(regist->type, "event");
        EXPECT_EQ(regist->from, c.role);
        EXPECT_EQ(regist->to, "");
        EXPECT_EQ(regist->pid, engine->pid());
        EXPECT_EQ(infoValue(*regist, "engineIsReady"), "");

        auto ready = service->waitFor(action("engineIsReady"));
        ASSERT_TRUE(ready);
        EXPECT_EQ(ready->to, "boastcast");
        EXPECT_EQ(infoValue(*ready, "engine_type"), c.role);
        EXPECT_EQ(infoValue(*ready, "reportUUID"), c.heartbeats ? "U-7" : "");

        if (c.heartbeats) {
            for (int beat = 0; beat < 2; ++beat) {
                auto heartbeat = service->waitFor(action("engineHeartBeat"));
                ASSERT_TRUE(heartbeat);
                EXPECT_EQ(heartbeat->to, "service");
                EXPECT_EQ(infoValue(*heartbeat, "heartbeatcheckinterval"), "5");
                EXPECT_EQ(infoValue(*heartbeat, "heartbeattimeoutinterval"), "75");
            }
        } else {
            // A first heartbeat would be written before the answer to this request.
            ask(requestFrom("appstore", "getAppInstallStatus", "r1", {{"packageName", "a"}}));
            for (const QANSocketMsgData& m : service->received())
                EXPECT_NE(m.action, "engineHeartBeat");
        }
        engine->stop();
    }
}

TEST_F(EngineProcessTest, AnswersTheServicesPingAndTheStoresRequests) {
    startEngine({"--role", "engine", "--no-heartbeat"});
    ASSERT_TRUE(service->waitFor(action("engineIsReady")));

    const QANSocketMsgData pong = ask(requestFrom("service", "servicePing", "PING-1"));
    EXPECT_EQ(pong.action, "enginePong");
    EXPECT_EQ(pong.to, "service");
    EXPECT_EQ(pong.from, "engine");

    const std::filesystem::path apk = root.path() / "com.example.app.apk";
    std::ofstream(apk) << "bytes";
    const QANSocketMsgData installed =
        ask(requestFrom("appstore", "installApp", "I-1", {{"apkPath", apk.string()}}));
    EXPECT_EQ(installed.error_code, 0);
    EXPECT_EQ(installed.to, "appstore");
    EXPECT_EQ(infoValue(installed, "packageName"), "com.example.app");
    auto result = service->waitFor(action("engineInstallApp"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->to, "appstore");

    const QANSocketMsgData unknown = ask(requestFrom("appstore", "noSuchAction", "U-1"));
    EXPECT_EQ(unknown.error_code, kQANSocketErrorNoHandler);
}

TEST_F(EngineProcessTest, ScriptedFailuresAndDelays) {
    startEngine({"--role", "engine", "--no-heartbeat", "--fail", "getAppInstallStatus=-7:boom",
                 "--delay", "servicePing=300"});
    ASSERT_TRUE(service->waitFor(action("engineIsReady")));

    const QANSocketMsgData failed =
        ask(requestFrom("appstore", "getAppInstallStatus", "F-1", {{"packageName", "x"}}));
    EXPECT_EQ(failed.error_code, -7);
    EXPECT_EQ(infoValue(failed, "error"), "boom");

    // The delayed ping is overtaken by a request sent after it.
    ASSERT_TRUE(service->send(requestFrom("service", "servicePing", "SLOW")));
    ask(requestFrom("appstore", "getAndroidDiskInfo", "FAST"));
    ASSERT_TRUE(service->waitFor(answerTo("SLOW")));
    std::vector<std::string> order;
    for (const QANSocketMsgData& m : service->received())
        if (m.type == "response") order.push_back(m.request_id);
    EXPECT_EQ(order, (std::vector<std::string>{"F-1", "FAST", "SLOW"}));
}

TEST_F(EngineProcessTest, SilentAndNotReadyEnginesStayQuiet) {
    startEngine({"--role", "engine", "--silent", "--not-ready", "--heartbeat-ms", "20"});
    ASSERT_TRUE(service->waitFor(action("regist")));
    ASSERT_TRUE(service->send(requestFrom("service", "servicePing", "P-1")));
    // Messages are handled in order: the quit comes after the ping was dropped.
    ASSERT_TRUE(service->send(eventFrom("appstore", "quitEngine", {{"need_protect", "0"}})));
    ASSERT_TRUE(service->waitFor(action("engineIsQuitting")));
    std::optional<int> status = engine->waitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    for (const QANSocketMsgData& m : service->received()) {
        EXPECT_NE(m.type, "response");
        EXPECT_NE(m.action, "engineHeartBeat");
        EXPECT_NE(m.action, "engineIsReady");
    }
}

TEST_F(EngineProcessTest, CrashesAfterTheScriptedNumberOfMessages) {
    startEngine({"--role", "wine", "--crash-after", "2"});
    ASSERT_TRUE(service->waitFor(action("engineIsReady")));
    ask(requestFrom("appstore", "getAppInstallStatus", "C-1", {{"packageName", "a"}}));
    ASSERT_TRUE(service->send(
        requestFrom("appstore", "getAppInstallStatus", "C-2", {{"packageName", "a"}})));
    std::optional<int> status = engine->waitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    EXPECT_TRUE(service->waitForPeerClosed());
    for (const QANSocketMsgData& m : service->received()) EXPECT_NE(m.request_id, "C-2");
}

TEST_F(EngineProcessTest, RegistersAsReadyWithARestartedService) {
    startEngine({"--role", "engine", "--no-heartbeat"});
    ASSERT_TRUE(service->waitFor(action("engineIsReady")));
    // A request answered proves the ready state was set before the service goes.
    ask(requestFrom("service", "servicePing", "before"));
    service.reset();
    service = std::make_unique<FakeService>(socket);
    ASSERT_TRUE(service->ok()) << service->error();
    auto regist = service->waitFor(action("regist"));
    ASSERT_TRUE(regist);
    EXPECT_EQ(infoValue(*regist, "engineIsReady"), "true");
}

TEST_F(EngineProcessTest, EndsWhenNoServiceAnswers) {
    service.reset();
    startEngine({"--role", "engine", "--connect-timeout-ms", "0"});
    std::optional<int> status = engine->waitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
}

}  // namespace
}  // namespace qan_engine
