// basicInfo.GetAndroidFreeSize end to end: a page of qan-backend asks, this process sends the
// IPC request as the store, the real background service routes it and the stand-in Android
// engine answers with its volume's free space.
//
// Its own program: the process's IPC connection is made once and kept, so the other page
// tests run without one.

#include <chrono>
#include <memory>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <gtest/gtest.h>

#include "PageModuleTest.h"
#include "QANSocketClient/QANSocketEngine.h"
#include "qan/paths/paths.h"

namespace {

using nlohmann::json;

bool accepts(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

// The service and the Android engine for this program, started with its first test and
// stopped when the program ends; the store's IPC connection of this process, made once.
class Peers {
  public:
    static Peers& shared() {
        static Peers peers;
        return peers;
    }
    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }
    ~Peers() {
        for (QProcess* process : {&engine_, &service_}) {
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
            process->waitForFinished(5000);
        }
    }

  private:
    Peers() {
        const auto socket =
            qan::paths::socketPath("qanMac." + std::to_string(::getuid()) + ".socket");
        if (!socket) {
            error_ = socket.error();
            return;
        }
        service_.start(QStringLiteral(SERVALO_EXE), {});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!accepts(socket.path().string()) && std::chrono::steady_clock::now() < end) spin(20);
        if (!accepts(socket.path().string())) {
            error_ = "the service never listened: " + service_.readAllStandardError().toStdString();
            return;
        }
        engine_.start(
            QStringLiteral(QAN_ENGINE_EXE),
            {QStringLiteral("--role"), QStringLiteral("engine"), QStringLiteral("--socket"),
             QString::fromStdString(socket.path().string()), QStringLiteral("--data-dir"),
             QString::fromStdString((webTestRoot() / "engine").string()),
             QStringLiteral("--no-heartbeat")});
        if (!engine_.waitForStarted(10000)) {
            error_ = "the engine did not start";
            return;
        }
        if (!getSharedQANSocketEngineInstance().connect("appstore", ::getpid())) {
            error_ = "this process could not join the service";
            return;
        }
        ready_ = true;
    }

    QProcess service_;
    QProcess engine_;
    bool ready_ = false;
    std::string error_;
};

class AndroidFreeSize : public PageModuleTest {};

TEST_F(AndroidFreeSize, TheEngineAnswersThroughTheService) {
    Peers& peers = Peers::shared();
    ASSERT_TRUE(peers.ready()) << peers.error();
    // The engine may still be joining the service: the request waits in its queue.
    const PageAnswer answer = call("basicInfo.GetAndroidFreeSize", json::array(), "free");
    ASSERT_TRUE(answer.received) << "no answer";
    ASSERT_EQ(answer.code, 0) << answer.message;
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(webTestRoot().c_str(), &volume), 0);
    const double expected = static_cast<double>(volume.f_frsize) * volume.f_bavail;
    const double answered = std::stod(answer.result);
    EXPECT_GT(answered, 0);
    EXPECT_NEAR(answered, expected, expected * 0.05) << "the engine's volume is the test root's";
}

}  // namespace
