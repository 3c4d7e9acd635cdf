// The service's guards, seen from outside: single instance and the socket path, frame limits
// per registration state, and a peer that stops reading.

#include <fstream>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "raw_client.h"
#include "service_fixture.h"
#include "test_client.h"

namespace servalo::testing {
namespace {

// A valid record whose JSON text is exactly `bytes` long.
std::string paddedRecord(std::size_t bytes) {
    nlohmann::json record = {
        {"type", "event"}, {"action", "pad"}, {"to", "com.nobody"}, {"info", {{"p", ""}}}};
    const std::size_t bare = record.dump().size();
    record["info"]["p"] = std::string(bytes - bare, 'x');
    return record.dump();
}

// Waits for the service's "appConnected" naming `role`: the role is registered then.
bool waitRegistered(TestClient& watcher, const std::string& role) {
    std::optional<QANSocketMsgData> connected;
    while ((connected = watcher.waitForEvent("appConnected"))) {
        if (connected->info && connected->info->count("name") &&
            connected->info->at("name") == role)
            return true;
    }
    return false;
}

class Safety : public ServiceFixture {
  protected:
    void TearDown() override {
        watcher_.reset();
        ServiceFixture::TearDown();
    }

    // The service, and a client that sees every registration ("appConnected").
    void startWithWatcher() {
        startService();
        watcher_ =
            std::make_unique<TestClient>(socketPath_, std::vector<std::string>{"appConnected"});
        ASSERT_TRUE(watcher_->connect("com.example.sender"));
    }

    // A fresh peer (registered first when `registerFirst`) sends a header announcing
    // `announced` bytes, then `body`. The service then either has closed the connection
    // (`closes`), or still delivers to the peer's role on it once it is registered.
    void expectFrameOutcome(bool registerFirst, uint32_t announced, const std::string& body,
                            bool closes) {
        const std::string role = "com.example.peer" + std::to_string(nextPeer_++);
        RawClient peer(socketPath_);
        ASSERT_TRUE(peer.connected());
        if (registerFirst) {
            ASSERT_TRUE(peer.regist(role));
            ASSERT_TRUE(waitRegistered(*watcher_, role));
        }
        ASSERT_TRUE(peer.sendRaw(announced, body));
        if (closes) {
            EXPECT_TRUE(peer.closedByPeer());
            return;
        }
        if (!registerFirst) {
            ASSERT_TRUE(peer.regist(role));
            ASSERT_TRUE(waitRegistered(*watcher_, role));
        }
        ASSERT_TRUE(watcher_->send(message("hello", role)));
        EXPECT_TRUE(peer.readAction("hello")) << "the connection did not stay usable";
    }

  private:
    std::unique_ptr<TestClient> watcher_;
    int nextPeer_ = 0;
};

TEST_F(Safety, StartsOnlyWhereTheSocketPathIsFreeOrStale) {
    enum class Before { Nothing, StaleSocket, RegularFile, LiveService };
    struct Case {
        const char* name;
        Before before;
        bool listens;
        int exitStatus;  // when it does not listen
    };
    const Case cases[] = {
        {"nothing there", Before::Nothing, true, 0},
        {"a socket nobody answers", Before::StaleSocket, true, 0},
        {"a regular file", Before::RegularFile, false, 1},
        {"a running service", Before::LiveService, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(socketPath_);
        if (c.before == Before::StaleSocket) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            socketPath_.copy(address.sun_path, sizeof(address.sun_path) - 1);
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            ::close(fd);
        } else if (c.before == Before::RegularFile) {
            std::ofstream(socketPath_) << "not a socket";
        } else if (c.before == Before::LiveService) {
            ASSERT_TRUE(waitListening(launchService()));
        }
        ChildProcess& service = launchService();
        if (c.listens) {
            ASSERT_TRUE(waitListening(service));
            struct stat info {};
            ASSERT_EQ(::stat(socketPath_.c_str(), &info), 0);
            EXPECT_TRUE(S_ISSOCK(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        } else {
            const std::optional<int> status = service.waitForExit();
            ASSERT_TRUE(status);
            EXPECT_TRUE(WIFEXITED(*status));
            EXPECT_EQ(WEXITSTATUS(*status), c.exitStatus);
        }
        if (c.before == Before::RegularFile) {
            std::ifstream kept(socketPath_);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a socket");
        }
        service.stop();
    }
}

TEST_F(Safety, FrameLimitsFollowRegistration) {
    constexpr uint32_t kOneMiB = 1024u * 1024;
    struct Case {
        const char* name;
        bool registered;
        uint32_t length;
        bool accepted;
    };
    const Case cases[] = {
        {"empty before registration", false, 0, false},
        {"1 MiB before registration", false, kOneMiB, true},
        {"1 MiB + 1 before registration", false, kOneMiB + 1, false},
        {"8 MiB after registration", true, 8 * kOneMiB, true},
        {"8 MiB + 1 after registration", true, 8 * kOneMiB + 1, false},
    };
    ASSERT_NO_FATAL_FAILURE(startWithWatcher());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused length is refused before its body: only the header goes out then.
        const std::string body = c.accepted ? paddedRecord(c.length) : std::string();
        ASSERT_NO_FATAL_FAILURE(expectFrameOutcome(c.registered, c.length, body, !c.accepted));
    }
}

TEST_F(Safety, RefusedFramesCloseTheConnectionWithoutAnAnswer) {
    struct Case {
        const char* name;
        bool registered;
        std::string body;
        bool closes;
    };
    const Case cases[] = {
        {"regist with a text pid", false,
         R"({"type":"event","action":"regist","from":"com.a","to":"","pid":"123"})", true},
        {"regist without from", false, R"({"type":"event","action":"regist","to":"","pid":1})",
         true},
        {"not JSON before registration", false, "{not json", true},
        {"a tool action", true, R"({"type":"request","action":"tool.open","to":"service"})", true},
        {"a context-menu action", true,
         R"({"type":"event","action":"contextMenu.refresh","to":"service"})", true},
        {"a context-menu connection role", true,
         R"({"type":"event","action":"x","to":"service","info":{"connectionRole":"control"}})",
         true},
        {"not JSON after registration", true, "{not json", false},
    };
    ASSERT_NO_FATAL_FAILURE(startWithWatcher());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(expectFrameOutcome(
            c.registered, static_cast<uint32_t>(c.body.size()), c.body, c.closes));
    }
}

TEST_F(Safety, APeerThatStopsReadingIsDisconnected) {
    startService();
    RawClient stalled(socketPath_);
    ASSERT_TRUE(stalled.connected());
    TestClient sender(socketPath_, {});
    ASSERT_TRUE(registerBefore(stalled, "com.example.stalled", sender, "com.example.sender"));
    // Far more than the service keeps for one peer; the peer reads nothing meanwhile.
    const std::string megabyte(1024 * 1024, 'x');
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(sender.send(message("flood", "com.example.stalled", {{"p", megabyte}})));
    // Reading now drains what reached the socket, then meets the end the service made.
    EXPECT_TRUE(stalled.closedByPeer());
}

}  // namespace
}  // namespace servalo::testing
