// The centre's hooks for the engine side: what each receives, and what the centre does with
// what it answers.

#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "QANSocketClient/frame_format.h"
#include "message_center_fixture.h"

namespace servalo::testing {
namespace {

using nlohmann::json;

// What a hook saw, written on the loop thread and read by the test.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> items;

    void add(std::string item) {
        std::lock_guard lock(mutex);
        items.push_back(std::move(item));
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return items;
    }
};

// A connection made without RawClient, for what it cannot do: half-closing, or being made by a
// process that is gone by the time the service writes to it.
class Socket {
  public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool connectTo(const std::string& path) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    // The kernel records the connecting process as the peer: a child connects and ends.
    bool connectFromEndedChild(const std::string& path) {
        pid_t child = ::fork();
        if (child == 0) ::_exit(connectTo(path) ? 0 : 1);
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }
    bool send(const json& record) {
        const std::string body = record.dump();
        const std::string frame =
            piplet::encodeFrameHeader(static_cast<uint32_t>(body.size())) + body;
        return ::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(frame.size());
    }
    void stopReading() { ::shutdown(fd_, SHUT_RD); }

  private:
    int fd_;
};

json readyWineRegist() {
    return {{"type", "event"}, {"action", "regist"}, {"from", "wine"},
            {"to", ""},        {"pid", ::getpid()},  {"info", {{"engineIsReady", "true"}}}};
}

struct RouteCase {
    const char* name;
    const char* role;
    bool hookSet;

    friend void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }
};

class EngineRouting : public MessageCenterTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(EngineRouting, HookTakesTheFrameInsteadOfTheQueue) {
    const RouteCase& c = GetParam();
    Seen seen;
    if (c.hookSet) {
        rebuildCenter([&](QANMessageCenter::Environment& env) {
            env.routeEngineMessage = [&](const json& message, std::string_view bytes,
                                         const std::string& role) {
                seen.add(role + "|" + message.value("request_id", "") + "|" + std::string(bytes));
            };
        });
    }
    auto shortcut = registered("com.example.app");
    const json startApp = request("startApp", "com.example.app", c.role, "R1", 60000);
    ASSERT_TRUE(shortcut->send(startApp));
    if (c.hookSet) {
        ASSERT_TRUE(waitUntil([&] { return !seen.all().empty(); }));
        EXPECT_EQ(seen.all().front(), std::string(c.role) + "|R1|" + startApp.dump());
        EXPECT_EQ(center_->msgQueueForProcess(c.role).messageCount(), 0u);
    } else {
        EXPECT_TRUE(
            waitUntil([&] { return center_->msgQueueForProcess(c.role).messageCount() == 1; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Roles, EngineRouting,
                         ::testing::Values(RouteCase{"engine_hooked", "engine", true},
                                           RouteCase{"wine_hooked", "wine", true},
                                           RouteCase{"engine_queued", "engine", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LifeBodyCase {
    const char* name;
    std::string answer;  // what the hook returns
    std::string expectedMarker;
};

class LifeEventBody : public MessageCenterTest,
                      public ::testing::WithParamInterface<LifeBodyCase> {};

TEST_P(LifeEventBody, FansOutTheHooksBodyOrTheOriginal) {
    const LifeBodyCase& c = GetParam();
    Seen seen;
    rebuildCenter([&](QANMessageCenter::Environment& env) {
        env.engineLifeEvent = [&](const json&, const std::string& role, std::string_view bytes) {
            seen.add(role + "|" + json::parse(bytes).value("action", ""));
            return c.answer;
        };
    });
    auto store = registered("appstore");
    auto engine = registered("engine");
    ASSERT_TRUE(
        engine->send(event("startEngineResult", "engine", "boastcast", {{"marker", "original"}})));
    auto got = store->readAction("startEngineResult");
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["info"]["marker"], c.expectedMarker);
    EXPECT_EQ(seen.all(), (std::vector<std::string>{"engine|startEngineResult"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, LifeEventBody,
                         ::testing::Values(LifeBodyCase{"empty_keeps_original", "", "original"},
                                           LifeBodyCase{"replaced",
                                                        event("startEngineResult", "engine",
                                                              "boastcast", {{"marker", "replaced"}})
                                                            .dump(),
                                                        "replaced"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ExcludeCase {
    const char* name;
    bool excludeOwnPid;  // every test client runs in this process
    bool shortcutHearsDisconnect;
};

class WineDeparture : public MessageCenterTest,
                      public ::testing::WithParamInterface<ExcludeCase> {};

TEST_P(WineDeparture, DisconnectSparesThePidTheHookNames) {
    const ExcludeCase& c = GetParam();
    rebuildCenter([&](QANMessageCenter::Environment& env) {
        env.wineDisconnectExcludePid = [&c]() -> int64_t {
            return c.excludeOwnPid ? ::getpid() : 0;
        };
    });
    auto shortcut = registered("com.example.app");
    ASSERT_TRUE(shortcut->readAction("appConnected"));
    registered("wine").reset();
    ASSERT_TRUE(waitUntil([&] { return !center_->isProcessRegister("wine"); }));
    settle();
    auto got = shortcut->read(c.shortcutHearsDisconnect ? RawClient::kDefaultBoundMs : 300);
    EXPECT_EQ(got.has_value(), c.shortcutHearsDisconnect);
    if (got) {
        EXPECT_EQ((*got)["action"], "disconnect");
    }
}

INSTANTIATE_TEST_SUITE_P(Pids, WineDeparture,
                         ::testing::Values(ExcludeCase{"none", false, true},
                                           ExcludeCase{"own_pid", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ZombieCase {
    const char* name;
    bool peerEnded;  // else the peer stops reading and the write breaks
    const char* type;
    std::string reasonPrefix;  // empty: the hook is not called
};

class WineZombie : public MessageCenterTest, public ::testing::WithParamInterface<ZombieCase> {};

TEST_P(WineZombie, UnwritableRequestGoesToTheHookAndTheQueueWaits) {
    const ZombieCase& c = GetParam();
    Seen seen;
    rebuildCenter([&](QANMessageCenter::Environment& env) {
        env.wineZombieConnection = [&](pid_t, int, std::string_view body, const std::string& reason,
                                       const std::function<void()>& shutDown) {
            seen.add(reason + "|" + json::parse(body).value("request_id", ""));
            center_->wineMsgQueue().reinsertMessageAtFront(json::parse(body));
            shutDown();
        };
    });
    // Registered first: its own announcement must not be the write that finds Wine broken.
    auto shortcut = registered("com.example.app");
    Socket wine;
    ASSERT_TRUE(c.peerEnded ? wine.connectFromEndedChild(path_) : wine.connectTo(path_));
    ASSERT_TRUE(wine.send(readyWineRegist()));
    ASSERT_TRUE(waitUntil([&] { return center_->isProcessRegister("wine"); }));
    if (!c.peerEnded) wine.stopReading();
    settle();

    json message = request("launchGame", "com.example.app", "wine", "Z1", 60000);
    message["type"] = c.type;
    ASSERT_TRUE(shortcut->send(message));
    if (c.reasonPrefix.empty()) {
        settle();
        settle();
        EXPECT_TRUE(seen.all().empty());
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return !center_->isProcessRegister("wine"); }));
    const auto calls = seen.all();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().rfind(c.reasonPrefix, 0), 0u) << calls.front();
    EXPECT_EQ(calls.front().substr(calls.front().size() - 3), "|Z1");
    settle();
    // A zombie's departure pauses the queue: the request waits for the next Wine, unanswered.
    EXPECT_EQ(center_->wineMsgQueue().messageCount(), 1u);
    while (auto m = shortcut->read(300)) {
        EXPECT_NE((*m)["type"], "response") << m->dump();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WineZombie,
    ::testing::Values(ZombieCase{"dead_process_request", true, "request", "进程已死亡"},
                      ZombieCase{"dead_process_event", true, "event", ""},
                      ZombieCase{"broken_connection_request", false, "request", "写入失败 errno="}),
    [](const auto& info) { return std::string(info.param.name); });

struct StaleCase {
    const char* role;
    bool reported;
};

class StaleReplacement : public MessageCenterTest,
                         public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleReplacement, NewerEngineConnectionIsReported) {
    const StaleCase& c = GetParam();
    Seen seen;
    rebuildCenter([&](QANMessageCenter::Environment& env) {
        env.staleEngineReplaced = [&](const std::string& role, pid_t oldPid, int newFd) {
            seen.add(role + "|" + std::to_string(oldPid) + "|" + std::to_string(newFd));
        };
    });
    auto older = registered(c.role);
    auto newer = registered(c.role);
    EXPECT_TRUE(older->closedByPeer());
    const auto calls = seen.all();
    if (!c.reported) {
        EXPECT_TRUE(calls.empty());
        return;
    }
    const int newFd = center_->clientConnFromProcess(c.role)->socketFd;
    EXPECT_EQ(calls,
              (std::vector<std::string>{std::string(c.role) + "|" + std::to_string(::getpid()) +
                                        "|" + std::to_string(newFd)}));
}

INSTANTIATE_TEST_SUITE_P(Roles, StaleReplacement,
                         ::testing::Values(StaleCase{"engine", true}, StaleCase{"wine", true},
                                           StaleCase{"appstore", false}),
                         [](const auto& info) { return std::string(info.param.role); });

}  // namespace
}  // namespace servalo::testing
