#include "LoginTestFixture.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "QANMacLog/QANMacLog.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/distributed_notification_center.h"
#include "tessel/libTessel/Tessel.h"

namespace login_test {
namespace {

std::mutex gLogMutex;
std::vector<std::string> gLogLines;

}  // namespace

QANMacLoginJsonCmdProxy FakeBackend::proxy() {
    return [this](const std::string& cmd, const nlohmann::json& body,
                  QANMacLoginJsonSuccess success, QANMacLoginJsonFailure failure) {
        pending.push_back({cmd, body, std::move(success), std::move(failure)});
    };
}

bool FakeBackend::hasPending(const std::string& cmd) const {
    return std::any_of(pending.begin(), pending.end(),
                       [&](const Request& r) { return r.cmd == cmd; });
}

std::optional<FakeBackend::Request> FakeBackend::take(const std::string& cmd) {
    auto it = std::find_if(pending.begin(), pending.end(),
                           [&](const Request& r) { return r.cmd == cmd; });
    if (it == pending.end()) return std::nullopt;
    Request request = std::move(*it);
    pending.erase(it);
    return request;
}

bool FakeBackend::answer(const std::string& cmd, const std::optional<nlohmann::json>& response) {
    auto request = take(cmd);
    if (request) request->success(response);
    return request.has_value();
}

bool FakeBackend::fail(const std::string& cmd, const QANError& error) {
    auto request = take(cmd);
    if (request) request->failure(error);
    return request.has_value();
}

// The product's public store as another process of this user would open it.
std::unique_ptr<QANMacTessel> openPublicStore() {
    const auto folder = std::filesystem::path(QANMacTessel::publicTesselPath()) / "tessel";
    std::filesystem::create_directories(folder);
    return std::make_unique<QANMacTessel>(Tessel::tesselWithID(
        "com.velmora.qanmac.publicTessel", tessel::Bytes{}, folder.string(), TesselMultiProcess));
}

void LoginTest::SetUp() {
    QANMacLog::setupIsRelease(false, "logintest", "", QANMacLogLevelVerbose);
    QANMacLog::registerBypassHandler([](QANMacLogLevel, const std::string& tag, const std::string&,
                                        const std::string&, int32_t, const std::string& message) {
        if (tag != "QANMacLogin") return;
        std::lock_guard<std::mutex> lock(gLogMutex);
        gLogLines.push_back(message);
    });
    // The store library is set up once per process, as a program does; each test then opens
    // the public store in its own root.
    QANMacTessel::setupIsRelease(false, "", "");
    store_ = openPublicStore();
    ASSERT_NE(store_->tessel(), nullptr);
    login_ = std::make_unique<QANMacLogin>(
        environment(makeFileLoginKeyStore(root_.path() / "login.key")));
    observer_ = qan::notify::DistributedNotificationCenter::defaultCenter().addObserver(
        QAN_LOGIN_UPDATE_NOTIFICATION, [this](const qan::notify::DistributedNotification& n) {
            // Other tests run in parallel on the same session bus.
            const auto info = nlohmann::json::parse(n.userInfo);
            if (info.at("pid") == ::getpid()) events_.push_back(info.at("eventName"));
        });
}

void LoginTest::TearDown() {
    observer_.reset();
    // Posted notifications not yet run would reach the next test's collection.
    qan::dispatch::mainLoop().runUntilIdle();
    login_.reset();
    if (store_ && store_->tessel()) store_->tessel()->close();
    store_.reset();
    QANMacLog::registerBypassHandler(nullptr);
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLogLines.clear();
}

QANMacLoginEnvironment LoginTest::environment(std::shared_ptr<LoginKeyStore> keys) {
    QANMacLoginEnvironment env;
    env.now = [this] { return now_; };
    env.schedule = [this](int64_t delaySecs, std::function<void()> task) {
        scheduled_.push_back({delaySecs, std::move(task)});
    };
    env.keyStore = std::move(keys);
    env.store = store_.get();
    return env;
}

nlohmann::json LoginTest::record(const std::string& type, const std::string& access,
                                 const std::string& refresh) {
    return {{"openId", "open-1"},    {"accessToken", access}, {"refreshToken", refresh},
            {"loginType", type},     {"nickName", "n"},       {"scope", {"s1"}},
            {"nvappOpenId", "nv-o"}, {"appId", "app"}};
}

void LoginTest::storeLogin(const nlohmann::json& rec, int64_t refreshTime, int64_t checkTime) {
    ASSERT_TRUE(login_->saveLoginStr(rec.dump()));
    login_->updateLastRefrshTime(refreshTime);
    store().setInt64(checkTime, std::string(QANMacLogin::kCheckSuccTimeKey));
}

std::optional<std::string> LoginTest::rawStored() {
    return store().getStringForKey(std::string(QANMacLogin::kSaveInfoKey));
}

std::vector<std::string> LoginTest::drainEvents() {
    qan::dispatch::mainLoop().runUntilIdle();
    return std::exchange(events_, {});
}

bool LoginTest::runNextScheduled() {
    if (scheduled_.empty()) return false;
    auto task = std::move(scheduled_.front().task);
    scheduled_.erase(scheduled_.begin());
    task();
    return true;
}

std::vector<std::string> LoginTest::logLines() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    return gLogLines;
}

}  // namespace login_test
