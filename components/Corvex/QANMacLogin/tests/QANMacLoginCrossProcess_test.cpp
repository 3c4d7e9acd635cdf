#include <chrono>
#include <cstdlib>
#include <optional>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/distributed_notification_center.h"
#include "qan/testsupport/test_root.h"

namespace {

using nlohmann::json;

// A forked child that waits at a pipe until the parent lets it go on; killed and reaped when
// the test ends, also on failure.
class GatedChild {
  public:
    GatedChild() {
        if (::pipe(gate_) != 0) gate_[0] = gate_[1] = -1;
    }
    ~GatedChild() {
        ::close(gate_[0]);
        ::close(gate_[1]);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // In the parent: the child's pid; in the child: 0; -1 on failure.
    pid_t start() { return gate_[0] < 0 ? -1 : (pid_ = ::fork()); }
    void open() { (void)!::write(gate_[1], "g", 1); }
    bool pass() {
        char c = 0;
        return ::read(gate_[0], &c, 1) == 1;
    }
    std::optional<int> exitCode() {
        int status = 0;
        const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        if (!reaped || !WIFEXITED(status)) return std::nullopt;
        return WEXITSTATUS(status);
    }

  private:
    int gate_[2];
    pid_t pid_ = -1;
};

void setUpFacades(const char* logName) {
    QANMacLog::setupIsRelease(false, logName, "", QANMacLogLevelInfo, true);
    QANMacTessel::setupIsRelease(false, "", "");
}

TEST(LoginAcrossProcesses, LoginInOneProcessIsAnnouncedToAndReadByAnother) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
        << "needs a D-Bus session bus: run the tests under dbus-run-session";
    qan::testsupport::TestRoot root;
    GatedChild child;
    const pid_t pid = child.start();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Two passes: one to log in, one to leave the bus only once the parent has the signal
        // (a signal whose sender has gone cannot be checked and is dropped).
        bool ok = child.pass();
        setUpFacades("child");
        json handOver = {
            {"openId", "o"}, {"accessToken", "AT1"}, {"refreshToken", "RT1"}, {"loginType", "NV"}};
        QANMacLogin::sharedInstance().onLoginSuccWithLoginInfo(handOver);
        ok = child.pass() && ok;
        ::_exit(ok ? 0 : 1);
    }

    setUpFacades("parent");
    auto& center = qan::notify::DistributedNotificationCenter::defaultCenter();
    ASSERT_TRUE(center.reachesOtherProcesses());
    std::optional<json> received;
    auto token = center.addObserver(QAN_LOGIN_UPDATE_NOTIFICATION,
                                    [&](const qan::notify::DistributedNotification& n) {
                                        // Other tests share the session bus.
                                        auto info = json::parse(n.userInfo);
                                        if (info.at("pid") == pid) received = std::move(info);
                                    });
    child.open();
    // Bounded wait so a lost signal fails the test instead of hanging it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!received && std::chrono::steady_clock::now() < giveUp) {
        qan::dispatch::mainLoop().runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    child.open();
    ASSERT_TRUE(received.has_value()) << "no login notification from the other process";
    EXPECT_EQ(received->at("eventName"), "login");
    EXPECT_EQ(received->at("pid"), pid);
    EXPECT_FALSE(received->at("processName").get<std::string>().empty());
    EXPECT_EQ(child.exitCode(), 0);

    // Same user, same key: the other process's record reads here.
    const QANLoginInfo info = QANMacLogin::sharedInstance().getCurLoginInfo();
    EXPECT_EQ(info.openId, "o");
    EXPECT_EQ(info.accessToken, "AT1");
}

}  // namespace
