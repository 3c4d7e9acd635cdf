#include "LongLinkTestSupport.h"

#include <thread>
#include <unistd.h>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/testing/LoggersReset.h"
#include "qan/dispatch/main_loop.h"

namespace longlink_test {

namespace {
std::mutex gLogMutex;
std::vector<std::string> gLogLines;
}  // namespace

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        qan::dispatch::mainLoop().runUntilIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
}

void pumpFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    pumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, duration + kPatience);
}

TapRecorder::TapRecorder()
    : token_(qan::notify::NotificationCenter::defaultCenter().addObserver(
          QANLongLinkTapNotification, [this](const qan::notify::Notification& n) {
              Tap tap;
              tap.direction = n.userInfo.at("direction");
              tap.event = n.userInfo.at("event");
              if (auto it = n.userInfo.find("payload"); it != n.userInfo.end()) {
                  tap.payload = it->second;
                  tap.hasPayload = true;
              }
              if (auto it = n.userInfo.find("error"); it != n.userInfo.end()) {
                  tap.error = it->second;
                  tap.hasError = true;
              }
              std::lock_guard lock(mutex_);
              taps_.push_back(std::move(tap));
          })) {}

std::vector<Tap> TapRecorder::taps() const {
    std::lock_guard lock(mutex_);
    return taps_;
}

std::vector<Tap> TapRecorder::taps(const std::string& event) const {
    std::vector<Tap> matching;
    for (auto& tap : taps())
        if (tap.event == event) matching.push_back(tap);
    return matching;
}

void LongLinkTest::SetUp() {
    QANMacLog::setupIsRelease(false, "longlinktest", "", QANMacLogLevelVerbose);
    {
        std::lock_guard lock(gLogMutex);
        gLogLines.clear();
    }
    QANMacLog::registerBypassHandler([](QANMacLogLevel, const std::string& tag, const std::string&,
                                        const std::string&, int32_t, const std::string& message) {
        if (tag != "QANLongLink") return;
        std::lock_guard lock(gLogMutex);
        gLogLines.push_back(message);
    });
    fake_ = std::make_unique<FakeLongLink>();
}

void LongLinkTest::TearDown() {
    fake_.reset();
    qan::dispatch::mainLoop().runUntilIdle();
    qanmaclog::testing::resetLoggers();
}

std::unique_ptr<QANLongLink> LongLinkTest::makeLink(std::chrono::milliseconds closeRebuildDelay,
                                                    std::chrono::milliseconds idleTimeout) {
    QANLongLinkEnvironment env;
    auto device = device_;
    env.sentu36 = [device] { return device->guid; };
    env.openId = [device] { return device->openId; };
    env.jsonCmdEnvType = [device] { return device->envType; };
    env.jsonCmdHeaders = [device](const nlohmann::json& body) {
        device->signedBodies.push_back(body);
        return device->cmdHeaders;
    };
    env.closeRebuildDelay = closeRebuildDelay;
    env.idleTimeout = idleTimeout;
    auto link = std::make_unique<QANLongLink>(std::move(env));
    QANLongLinkSettings settings;
    settings.secure = false;
    settings.releaseHost = fake_->host();
    settings.testHost = fake_->host();
    settings.releaseOrigin = "https://feedback.release.invalid";
    settings.devOrigin = "https://feedback.dev.invalid";
    link->setSettings(settings);
    return link;
}

std::vector<std::string> LongLinkTest::logLines() const {
    std::lock_guard lock(gLogMutex);
    return gLogLines;
}

bool LongLinkTest::logged(const std::string& line) const {
    for (const auto& seen : logLines())
        if (seen == line) return true;
    return false;
}

std::string LongLinkTest::unique(const std::string& what) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return what + "." + std::to_string(::getpid()) + "." + test->name();
}

}  // namespace longlink_test
