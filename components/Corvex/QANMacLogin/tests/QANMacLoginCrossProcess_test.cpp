#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "LoginTestFixture.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/distributed_notification_center.h"

namespace login_test {
namespace {

using nlohmann::json;

// The login peer, started with its standard input on a pipe: closing the pipe lets it end.
// Killed and reaped when the test ends, also on failure.
class LoginPeer {
  public:
    LoginPeer() {
        int gate[2];
        if (::pipe2(gate, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, gate[0], STDIN_FILENO);
        char* argv[] = {const_cast<char*>(QAN_LOGIN_PEER), nullptr};
        if (posix_spawn(&pid_, QAN_LOGIN_PEER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(gate[0]);
        gate_ = gate[1];
    }
    ~LoginPeer() {
        release();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    void release() {
        if (gate_ >= 0) ::close(gate_);
        gate_ = -1;
    }
    // The exit code once it has ended within `limit`.
    std::optional<int> exitCode(std::chrono::seconds limit) {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > giveUp) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        if (!WIFEXITED(status)) return std::nullopt;
        return WEXITSTATUS(status);
    }

  private:
    pid_t pid_ = -1;
    int gate_ = -1;
};

TEST_F(LoginTest, LoginInAnotherProcessIsAnnouncedAndReadHere) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
        << "needs a D-Bus session bus: run the tests under dbus-run-session";
    auto& center = qan::notify::DistributedNotificationCenter::defaultCenter();
    ASSERT_TRUE(center.reachesOtherProcesses());
    std::optional<json> received;
    pid_t peerPid = -1;
    auto token = center.addObserver(QAN_LOGIN_UPDATE_NOTIFICATION,
                                    [&](const qan::notify::DistributedNotification& n) {
                                        // Other tests share the session bus.
                                        auto info = json::parse(n.userInfo);
                                        if (info.at("pid") == peerPid) received = std::move(info);
                                    });
    LoginPeer peer;
    peerPid = peer.pid();
    ASSERT_GT(peerPid, 0) << "cannot start " QAN_LOGIN_PEER;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!received && std::chrono::steady_clock::now() < giveUp) {
        qan::dispatch::mainLoop().runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    peer.release();
    ASSERT_TRUE(received.has_value()) << "no login notification from the other process in 30 s";
    EXPECT_EQ(received->at("eventName"), "login");
    EXPECT_FALSE(received->at("processName").get<std::string>().empty());
    EXPECT_EQ(peer.exitCode(std::chrono::seconds(10)), 0);

    // Same user, same key: the other process's record reads here.
    QANMacLogin here(environment(defaultLoginKeyStore()));
    const QANLoginInfo info = here.getCurLoginInfo();
    EXPECT_EQ(info.openId, "o");
    EXPECT_EQ(info.accessToken, "AT1");
}

}  // namespace
}  // namespace login_test
