#include "backend_test.h"

#include <filesystem>
#include <thread>

#include "QANMacLog/QANMacLog.h"
#include "qan/dispatch/main_loop.h"
#include "tessel/libTessel/Tessel.h"

namespace qan_backend::testing {

const nlohmann::json& Outcome::object() const {
    static const nlohmann::json kNone;
    return response ? response->responseObject : kNone;
}

bool drainUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (true) {
        qan::dispatch::mainLoop().runUntilIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BackendTest::SetUp() {
    QANMacLog::setupIsRelease(true, "qan-backend-tests", "", QANMacLogLevelError);
    backend_ = std::make_unique<BackendProcess>();
    ASSERT_TRUE(backend_->started()) << backend_->error();
    ASSERT_FALSE(backend_->authToken().empty()) << backend_->output();
}

void BackendTest::TearDown() {
    client_.reset();
    qan::dispatch::mainLoop().runUntilIdle();
    if (store_ && store_->tessel()) store_->tessel()->close();
    store_.reset();
    if (HasFailure() && backend_) std::cerr << "qan-backend output:\n" << backend_->output();
    backend_.reset();
}

QANMacHttp& BackendTest::client() {
    if (client_) return *client_;
    QANMacHttpEnvironment env;
    env.intConfig = [](const std::string&, int64_t defaultValue) { return defaultValue; };
    env.readEnvType = [] { return 0; };
    env.writeEnvType = [](int64_t) {};
    env.sentu36 = [] { return std::string(kSentu36); };
    env.currentLogin = [this] { return currentLogin ? currentLogin() : login; };
    env.reportEvent = [](const std::string&, const nlohmann::json&) {};
    env.randomBelow = [](uint64_t) { return uint64_t{1}; };
    QANMacHttpSettings settings;
    settings.scheme = "http";
    settings.releaseHost = backend_->hostPort();
    settings.networkAuthToken = tokenOverride.empty() ? backend_->authToken() : tokenOverride;
    client_ = std::make_unique<QANMacHttp>(std::move(env), std::move(settings));
    return *client_;
}

QANMacTessel& BackendTest::publicStore() {
    if (store_) return *store_;
    QANMacTessel::setupIsRelease(false, "", "");
    const auto folder = root_.path() / "public-store";
    std::filesystem::create_directories(folder);
    store_ = std::make_unique<QANMacTessel>(Tessel::tesselWithID(
        "com.velmora.qanmac.publicTessel", tessel::Bytes{}, folder.string(), TesselMultiProcess));
    return *store_;
}

Outcome BackendTest::send(const std::shared_ptr<QANMacJsonCmdRequest>& request) {
    auto outcome = std::make_shared<Outcome>();
    client().sendQANJsonCmd(
        request,
        [outcome](const std::shared_ptr<QANMacJsonCmdResponse>& response) {
            outcome->response = response;
            outcome->done = true;
        },
        [outcome](const QANError& error) {
            outcome->error = error;
            outcome->done = true;
        });
    EXPECT_TRUE(drainUntil([&] { return outcome->done; })) << "no answer in time";
    return *outcome;
}

Outcome BackendTest::sendV3(const std::string& api, const nlohmann::json& body) {
    return send(QANMacJsonCmdRequest::initV3WithApi(api, body));
}

Outcome BackendTest::sendV2(const std::string& scene, const nlohmann::json& body) {
    return send(QANMacJsonCmdRequest::initV2WithApi("dynamicard_macqan", scene, body));
}

}  // namespace qan_backend::testing
