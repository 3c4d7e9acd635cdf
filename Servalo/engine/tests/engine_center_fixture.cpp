#include "engine_center_fixture.h"

#include <chrono>
#include <thread>

#include "qan/paths/paths.h"

namespace servalo::engine::testing {

EngineCenterTest::EngineCenterTest(EngineServicesOptions options) {
    path_ = qan::paths::socketPath("qanMac.engine.socket").path().string();
    loop_.start();
    options.timerQueue = &timers_;
    engines_ = std::make_unique<EngineServices>(options);
    QANMessageCenter::Environment env;
    env.socketPath = path_;
    env.launchStoreInBackground = [] {};
    env.fatalAcceptFailure = [] { ADD_FAILURE() << "accepting failed"; };
    engines_->wire(env);
    center_ = std::make_unique<QANMessageCenter>(loop_, env);
    engines_->attach(*center_);
    EXPECT_EQ(center_->setupSocketServer(), ServerSocketOutcome::Listening);
}

EngineCenterTest::~EngineCenterTest() {
    center_.reset();
    loop_.stop();
    engines_.reset();
    timers_.sync([] {});
}

std::unique_ptr<servalo::testing::RawClient> EngineCenterTest::registered(
    const std::string& role, const nlohmann::json& extra) {
    auto client = std::make_unique<servalo::testing::RawClient>(path_);
    EXPECT_TRUE(client->regist(role, extra));
    EXPECT_TRUE(waitUntil([&] { return center_->isProcessRegister(role); }));
    loop_.sync([] {});
    return client;
}

bool EngineCenterTest::waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        timers_.sync([] {});
        loop_.sync([] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace servalo::engine::testing
