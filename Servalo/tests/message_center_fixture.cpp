#include "message_center_fixture.h"

#include <chrono>
#include <thread>

#include "qan/paths/paths.h"

namespace servalo::testing {

MessageCenterTest::MessageCenterTest() {
    path_ = qan::paths::socketPath("qanMac.test.socket").path().string();
    loop_.start();
    rebuildCenter({});
}

void MessageCenterTest::rebuildCenter(
    const std::function<void(QANMessageCenter::Environment&)>& fill) {
    center_.reset();
    QANMessageCenter::Environment env;
    env.socketPath = path_;
    env.launchStoreInBackground = [this] { ++storeLaunches_; };
    env.fatalAcceptFailure = [] { ADD_FAILURE() << "accepting failed"; };
    if (fill) fill(env);
    center_ = std::make_unique<QANMessageCenter>(loop_, env);
    EXPECT_EQ(center_->setupSocketServer(), ServerSocketOutcome::Listening);
}

MessageCenterTest::~MessageCenterTest() {
    center_.reset();
    loop_.stop();
}

std::unique_ptr<RawClient> MessageCenterTest::connect() {
    auto client = std::make_unique<RawClient>(path_);
    EXPECT_TRUE(client->connected());
    return client;
}

std::unique_ptr<RawClient> MessageCenterTest::registered(const std::string& role,
                                                         const nlohmann::json& extra) {
    auto client = connect();
    const double before = center_->clientConnFromProcess(role)
                              ? center_->clientConnFromProcess(role)->registerTime
                              : 0;
    EXPECT_TRUE(client->regist(role, extra));
    EXPECT_TRUE(waitUntil([&] {
        auto conn = center_->clientConnFromProcess(role);
        return conn && conn->socketFd >= 0 && conn->registerTime > before;
    }));
    settle();
    return client;
}

void MessageCenterTest::settle() {
    loop_.sync([] {});
}

bool MessageCenterTest::waitUntil(const std::function<bool()>& condition) {
    // A bound against hanging, not a timing check.
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

std::optional<nlohmann::json> readFirst(RawClient& client,
                                        const std::function<bool(const nlohmann::json&)>& matches) {
    for (int i = 0; i < 16; ++i) {
        auto m = client.read();
        if (!m) return std::nullopt;
        if (matches(*m)) return m;
    }
    return std::nullopt;
}

void expectErrorAnswer(RawClient& client, const std::string& action, const std::string& id,
                       const std::string& code) {
    auto answer = readFirst(
        client, [](const nlohmann::json& m) { return m.value("type", "") == "response"; });
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["action"], action + "Response");
    EXPECT_EQ((*answer)["from"], "service");
    EXPECT_EQ((*answer)["request_id"], id);
    EXPECT_EQ((*answer)["error_code"], code);
}

nlohmann::json event(const std::string& action, const std::string& from, const std::string& to,
                     const nlohmann::json& info) {
    nlohmann::json m = {{"type", "event"}, {"action", action}, {"from", from}, {"to", to}};
    if (!info.is_null()) m["info"] = info;
    return m;
}

nlohmann::json request(const std::string& action, const std::string& from, const std::string& to,
                       const std::string& id, int64_t timeoutMs) {
    return {{"type", "request"}, {"action", action}, {"from", from},
            {"to", to},          {"request_id", id}, {"timeout_ms", timeoutMs}};
}

}  // namespace servalo::testing
