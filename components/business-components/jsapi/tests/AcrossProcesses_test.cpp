// Two real processes of the product on one session bus: a page's broadcast reaches only the
// listeners of the web view registered under its target window id, in either process, and
// login changes made in one process reach the pages of the other.

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <QProcess>
#include <gtest/gtest.h>

#include "PageModuleTest.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacTessel/QANMacTessel.h"

namespace {

using nlohmann::json;

// How the peer prints an answer to its pages' broadcast listeners (other processes on the bus
// may also make its login listeners answer).
constexpr const char* kBroadcastAnswer =
    "window.macQANJsbridgeCallback&&window.macQANJsbridgeCallback(\"broadcast\"";

// The peer program with its output lines; stopped when the object goes.
class Peer {
  public:
    Peer() {
        process_.setProgram(QStringLiteral(JSAPI_PEER_EXE));
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
    }
    ~Peer() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.write("quit\n");
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }
    bool started() { return waitForLine("started"); }
    void send(const std::string& line) { process_.write((line + "\n").c_str()); }
    // Waits (running this process's events meanwhile) until a line starting with `prefix`
    // came; false at the deadline.
    bool waitForLine(const std::string& prefix, int limitMs = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < end) {
            if (!matching(prefix).empty()) return true;
            spin(20);
        }
        return !matching(prefix).empty();
    }
    std::vector<std::string> matching(const std::string& prefix) {
        buffer_ += process_.readAllStandardOutput().toStdString();
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (auto end = buffer_.find('\n'); end != std::string::npos;
             start = end + 1, end = buffer_.find('\n', start)) {
            const std::string line = buffer_.substr(start, end - start);
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }
    std::string errors() { return process_.readAllStandardError().toStdString(); }

  private:
    QProcess process_;
    std::string buffer_;
};

class AcrossProcesses : public PageModuleTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            << "needs a D-Bus session bus: run the tests under dbus-run-session";
        PageModuleTest::SetUp();
        static const bool storesReady = [] {
            QANMacTessel::setupIsRelease(false, "", "");
            return true;
        }();
        ASSERT_TRUE(storesReady);
        ASSERT_TRUE(peer_.started()) << "the peer did not start: " << peer_.errors();
    }

    const std::string suffix_ = std::to_string(::getpid());
    Peer peer_;
};

TEST_F(AcrossProcesses, ABroadcastReachesOnlyTheTargetWindowsListeners) {
    const std::string w2 = "w2-" + suffix_;
    const std::string w3 = "w3-" + suffix_;
    peer_.send("listen " + w2 + " " + w3);
    ASSERT_TRUE(peer_.waitForLine("listening"));
    // This process has a page registered as w2 too, and the sender's own page listens.
    auto localW2 = openBridgeView(w2);
    auto sender = openBridgeView("w1-" + suffix_);
    ASSERT_TRUE(localW2 && sender);
    post("window.AddBroadcastListener", json::array(), "b", localW2.get());
    post("window.AddBroadcastListener", json::array(), "b", sender.get());
    answersAfter("b", 100);

    post("window.Broadcast", {w2, {{"gift", "新年"}}}, "send", sender.get());
    ASSERT_TRUE(peer_.waitForLine("answer " + w2 + " " + kBroadcastAnswer)) << peer_.errors();
    const auto peerW2 = peer_.matching("answer " + w2 + " " + kBroadcastAnswer);
    ASSERT_EQ(peerW2.size(), 1u);
    EXPECT_NE(peerW2.front().find("新年"), std::string::npos);
    const auto local = answersFor("b", 1, localW2.get());
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local.front().json(), (json{{"gift", "新年"}, {"win_id", w2}}));

    spin(500);
    EXPECT_TRUE(peer_.matching("answer " + w3 + " " + kBroadcastAnswer).empty())
        << "w3 never hears w2's broadcast";
    EXPECT_TRUE(answersFor("b", 0, sender.get(), 0).empty()) << "the sender is not w2";

    // And from the other process to this one.
    peer_.send("broadcast w1-" + suffix_ + " {\"from\":\"peer\"}");
    const auto back = answersFor("b", 1, sender.get());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.front().json(), (json{{"from", "peer"}, {"win_id", "w1-" + suffix_}}));
}

TEST_F(AcrossProcesses, LoginChangesCrossToTheOtherProcessesPages) {
    QANMacLogin::sharedInstance().logout("test");
    const std::string listener = "login-" + suffix_;
    peer_.send("listen " + listener);
    ASSERT_TRUE(peer_.waitForLine("listening"));
    post("cloginManager.AddQanClientLoginListener", json::array(), "events");
    answersAfter("events", 100);

    // A login made in the other program reaches this page with the new login.
    const std::string openId = "peer-" + suffix_;
    peer_.send("login " + openId);
    bool reached = false;
    for (std::size_t count = 1; count < 10 && !reached; ++count) {
        for (const auto& event : answersFor("events", count)) {
            const json data = event.json();
            reached |= data["eventName"] == "login" &&
                       data["userInfo"]["main"].value("openId", "") == openId;
        }
    }
    EXPECT_TRUE(reached) << "the peer's login never reached this page";

    // A logout made here reaches the other program's page.
    post("cloginManager.Logout", json::array(), "out");
    ASSERT_TRUE(answersFor("out").size() == 1u);
    bool heard = false;
    for (int i = 0; i < 100 && !heard; ++i) {
        for (const auto& line : peer_.matching("answer " + listener))
            heard |= line.find("logout") != std::string::npos;
        if (!heard) spin(50);
    }
    EXPECT_TRUE(heard) << "the logout never reached the other program";
}

}  // namespace
