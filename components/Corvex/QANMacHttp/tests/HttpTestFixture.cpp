#include "HttpTestFixture.h"

#include <chrono>
#include <thread>

#include "HttpLog.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/testing/LoggersReset.h"
#include "qan/dispatch/main_loop.h"

namespace qanmac_http_test {

void HttpTest::SetUp() {
    QANMacLog::setupIsRelease(true, "http", "", QANMacLogLevelVerbose);
    QANMacLog::registerBypassHandler([this](QANMacLogLevel, const std::string& tag,
                                            const std::string&, const std::string&, int32_t,
                                            const std::string& message) {
        if (tag != "QANMacHttp") return;
        std::lock_guard lock(mutex_);
        lines_.push_back(message);
    });
}

void HttpTest::TearDown() {
    client_.reset();  // ends what is still in flight
    qan::dispatch::mainLoop().runUntilIdle();
    qanmac_http::waitForLogWrites();
    qanmaclog::testing::resetLoggers();
}

QANMacHttp& HttpTest::client() {
    if (client_) return *client_;
    QANMacHttpEnvironment env;
    env.intConfig = [this](const std::string& key, int64_t defaultValue) {
        auto found = config.find(key);
        return found == config.end() ? defaultValue : found->second;
    };
    env.readEnvType = [this] { return envType; };
    env.writeEnvType = [this](int64_t value) { envType = value; };
    env.sentu36 = [this] { return sentu36; };
    env.currentLogin = [this] { return login; };
    env.reportEvent = [this](const std::string& code, const nlohmann::json& data) {
        EXPECT_EQ(code, "QAN_MAC_JSON_CMD_STAT");
        std::lock_guard lock(mutex_);
        events_.push_back(data);
    };
    env.randomBelow = randomBelow;
    QANMacHttpSettings settings;
    settings.scheme = "http";
    settings.releaseHost = backend.hostPort();
    settings.testHost = backend.hostPort() + "/test";
    settings.previewHost = backend.hostPort() + "/preview";
    settings.networkAuthToken = kToken;
    client_ = std::make_unique<QANMacHttp>(std::move(env), std::move(settings));
    return *client_;
}

void HttpTest::resetClient() { client_.reset(); }

Outcome HttpTest::send(const std::shared_ptr<QANMacJsonCmdRequest>& request) {
    auto outcome = std::make_shared<Outcome>();
    auto listener = std::make_shared<IQANMacJsonCmdListener>();
    listener->onJsonCmdResponse = [outcome](const auto& response, const auto&) {
        outcome->response = response;
        outcome->done = true;
    };
    listener->onJsonCmdFail = [outcome](const QANError& error, const auto&) {
        outcome->error = error;
        outcome->done = true;
    };
    client().sendQANJsonCmd(request, listener);
    EXPECT_TRUE(drainUntil([&] { return outcome->done; })) << "no answer";
    qan::dispatch::mainLoop().runUntilIdle();  // the statistics report follows the listener
    return *outcome;
}

PlainOutcome HttpTest::sendPlain(const std::shared_ptr<QANMacHttpRequest>& request) {
    auto outcome = std::make_shared<PlainOutcome>();
    client().sendHttpRequest(
        request,
        [outcome](const std::shared_ptr<QANMacHttpResponse>& response) {
            outcome->response = response;
            outcome->done = true;
        },
        [outcome](const QANError& error) {
            outcome->error = error;
            outcome->done = true;
        });
    EXPECT_TRUE(drainUntil([&] { return outcome->done; })) << "no answer";
    return *outcome;
}

bool HttpTest::drainUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
        qan::dispatch::mainLoop().runUntilIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::vector<std::string> HttpTest::logLines() const {
    qanmac_http::waitForLogWrites();
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> HttpTest::logLinesWith(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& line : logLines()) {
        if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
}

std::vector<nlohmann::json> HttpTest::reportedEvents() const {
    std::lock_guard lock(mutex_);
    return events_;
}

}  // namespace qanmac_http_test
