// Distributed notifications between real processes. The session-bus tests need the bus that
// `dbus-run-session -- ctest ...` provides; the others start what they need themselves.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include "child_process.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/notify/distributed_notification_center.h"
#include "qan/testsupport/test_root.h"

namespace {
using namespace std::chrono_literals;
using qan::notify::DistributedNotification;
using qan::notify::DistributedNotificationCenter;
using qan::notify::testing::ChildProcess;

// Bounds every wait for another process, so a broken build fails instead of hanging.
constexpr auto kPatience = 20s;

std::vector<std::string> peer(std::vector<std::string> args) {
    args.insert(args.begin(), QAN_NOTIFY_PEER);
    return args;
}

std::string uniqueName(const std::string& what) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "qan.test." + std::to_string(getpid()) + "." + test->name() + "." + what;
    for (char& c : name)
        if (c == '/') c = '.';
    return name;
}

bool haveSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

#define REQUIRE_SESSION_BUS()                                                             \
    if (!haveSessionBus())                                                                \
    FAIL() << "DBUS_SESSION_BUS_ADDRESS is unset: run the tests under a private bus, as " \
              "`dbus-run-session -- ctest ...`"

// Waits on a queue of our own for one notification.
class Catch {
  public:
    Catch(DistributedNotificationCenter& center, const std::string& name)
        : token_(center.addObserver(
              name, [this](const DistributedNotification& n) { got(n); }, queue_)) {}

    std::optional<DistributedNotification> wait() {
        if (future_.wait_for(kPatience) != std::future_status::ready) return std::nullopt;
        return future_.get();
    }
    int count() {
        int n = 0;
        queue_.sync([&] { n = count_; });
        return n;
    }

  private:
    void got(const DistributedNotification& n) {
        if (count_++ == 0) promise_.set_value(n);
    }

    qan::dispatch::SerialQueue queue_{"test.catch"};
    std::promise<DistributedNotification> promise_;
    std::future<DistributedNotification> future_ = promise_.get_future();
    int count_ = 0;
    qan::notify::ObserverToken token_;
};

class SessionBusPayload : public ::testing::TestWithParam<std::string> {};

TEST_P(SessionBusPayload, CrossesBetweenProcessesBothWays) {
    REQUIRE_SESSION_BUS();
    qan::testsupport::TestRoot root;
    DistributedNotificationCenter center;
    ASSERT_TRUE(center.reachesOtherProcesses());
    const auto payload = GetParam();

    // From this process to another one.
    const auto toPeer = uniqueName("toPeer");
    ChildProcess listener(peer({"listen", toPeer}));
    ASSERT_EQ(listener.readLine(kPatience), "ready");
    Catch ours(center, toPeer);
    Catch ack(center, toPeer + ".ack");
    std::string error;
    ASSERT_TRUE(center.post(toPeer, payload, &error)) << error;
    EXPECT_EQ(listener.readLine(kPatience), toPeer + "\t" + payload);
    EXPECT_EQ(listener.readLine(kPatience), "acked");
    ASSERT_TRUE(ack.wait()) << "the listener's answer did not arrive";
    // The bus copy of our own post came back before the answer, and must have been ignored.
    EXPECT_EQ(ours.count(), 1);
    listener.closeStdin();
    EXPECT_EQ(listener.waitExit(kPatience), 0);

    // From another process to this one.
    const auto fromPeer = uniqueName("fromPeer");
    Catch incoming(center, fromPeer);
    ChildProcess poster(peer({"post", fromPeer, payload}));
    EXPECT_EQ(poster.readLine(kPatience), "posted");
    const auto got = incoming.wait();
    ASSERT_TRUE(got) << "nothing arrived from the posting process";
    EXPECT_EQ(got->name, fromPeer);
    EXPECT_EQ(got->userInfo, payload);
    poster.closeStdin();
    EXPECT_EQ(poster.waitExit(kPatience), 0);
}

INSTANTIATE_TEST_SUITE_P(Payloads, SessionBusPayload,
                         ::testing::Values("", R"({"eventName":"logout","pid":4242})",
                                           R"({"Content":{"a":[1,{"b":null}]},"Text":"推送"})"));

// Signals on our path that do not follow the format, from a live sender of the same user.
TEST(SessionBus, MalformedSignalsAreDropped) {
    REQUIRE_SESSION_BUS();
    qan::testsupport::TestRoot root;
    const auto bad = uniqueName("bad");
    const auto stop = uniqueName("stop");
    ChildProcess listener(peer({"listen", stop, bad}));
    ASSERT_EQ(listener.readLine(kPatience), "ready");

    sd_bus* bus = nullptr;
    ASSERT_GE(sd_bus_open_user(&bus), 0);
    const char* path = "/com/velmora/qanmac/Notification";
    const char* iface = "com.velmora.qanmac.Notification";
    struct Malformed {
        const char* what;
        int (*emit)(sd_bus*, const char*, const char*, const std::string&);
    };
    const Malformed cases[] = {
        {"name only",
         [](sd_bus* b, const char* p, const char* i, const std::string& n) {
             return sd_bus_emit_signal(b, p, i, "Post", "s", n.c_str());
         }},
        {"number for user info",
         [](sd_bus* b, const char* p, const char* i, const std::string& n) {
             return sd_bus_emit_signal(b, p, i, "Post", "si", n.c_str(), 7);
         }},
        {"three texts",
         [](sd_bus* b, const char* p, const char* i, const std::string& n) {
             return sd_bus_emit_signal(b, p, i, "Post", "sss", n.c_str(), "{}", "{}");
         }},
        {"user info not JSON",
         [](sd_bus* b, const char* p, const char* i, const std::string& n) {
             return sd_bus_emit_signal(b, p, i, "Post", "ss", n.c_str(), "pid=1");
         }},
        {"user info an array",
         [](sd_bus* b, const char* p, const char* i, const std::string& n) {
             return sd_bus_emit_signal(b, p, i, "Post", "ss", n.c_str(), "[1]");
         }},
        {"empty name",
         [](sd_bus* b, const char* p, const char* i, const std::string&) {
             return sd_bus_emit_signal(b, p, i, "Post", "ss", "", "{}");
         }},
        {"other member",
         [](sd_bus* b, const char* p, const char* i, const std::string& n) {
             return sd_bus_emit_signal(b, p, i, "Posted", "ss", n.c_str(), "{}");
         }},
    };
    for (const auto& c : cases) EXPECT_GE(c.emit(bus, path, iface, bad), 0) << c.what;
    ASSERT_GE(sd_bus_emit_signal(bus, path, iface, "Post", "ss", stop.c_str(), "{}"), 0);
    ASSERT_GE(sd_bus_flush(bus), 0);

    // The bus keeps one sender's signals in order, so the stop comes after all of them.
    EXPECT_EQ(listener.readLine(kPatience), stop + "\t{}");
    EXPECT_EQ(listener.readLine(kPatience), "acked");
    listener.closeStdin();
    EXPECT_EQ(listener.waitExit(kPatience), 0);
    sd_bus_flush_close_unref(bus);
}

// A bus of our own that lets every user connect, as a session bus shared with another user
// would.
class OpenBus {
  public:
    explicit OpenBus(const std::filesystem::path& dir) {
        const auto config = dir / "open-bus.conf";
        std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:abstract=)" << (dir / "open-bus").string()
                              << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
        daemon_.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon", "--nofork",
                                                 "--print-address=1",
                                                 "--config-file=" + config.string()});
        address_ = daemon_->readLine(kPatience).value_or("");
    }
    const std::string& address() const { return address_; }
    void stop() { daemon_.reset(); }

  private:
    std::optional<ChildProcess> daemon_;
    std::string address_;
};

struct Sender {
    const char* what;
    uid_t uid;
    bool delivered;
    friend void PrintTo(const Sender& c, std::ostream* os) { *os << c.what; }
};

class OtherUser : public ::testing::TestWithParam<Sender> {};

TEST_P(OtherUser, OnlySameUserSendersAreDelivered) {
    if (geteuid() != 0) FAIL() << "needs root, to run a sender as another user";
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dbus-daemon"))
        << "dbus-daemon is missing: install the Debian package dbus";
    qan::testsupport::TestRoot root;
    OpenBus bus(root.path());
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    const std::map<std::string, std::optional<std::string>> env{
        {"DBUS_SESSION_BUS_ADDRESS", bus.address()}};

    const auto sent = uniqueName("sent");
    const auto stop = uniqueName("stop");
    ChildProcess listener(peer({"listen", stop, sent}), env);
    ASSERT_EQ(listener.readLine(kPatience), "ready");
    ChildProcess sender(peer({"post-as", std::to_string(GetParam().uid), sent, "{}"}), env);
    ASSERT_EQ(sender.readLine(kPatience), "posted");
    // The sender stays connected, so its user can be checked; this post from our own user
    // reaches the bus after the sender's.
    ChildProcess stopper(peer({"post", stop, ""}), env);
    ASSERT_EQ(stopper.readLine(kPatience), "posted");

    if (GetParam().delivered) {
        EXPECT_EQ(listener.readLine(kPatience), sent + "\t{}");
    }
    EXPECT_EQ(listener.readLine(kPatience), stop + "\t");
    for (auto* child : {&listener, &sender, &stopper}) child->closeStdin();
    EXPECT_EQ(listener.readLine(kPatience), "acked");
}

INSTANTIATE_TEST_SUITE_P(Senders, OtherUser,
                         ::testing::Values(Sender{"nobody", 65534, false},
                                           Sender{"sameUser", 0, true}),
                         [](const auto& info) { return std::string(info.param.what); });

struct NoBus {
    const char* what;
    std::optional<std::string> address;  // nullopt: unset
    friend void PrintTo(const NoBus& c, std::ostream* os) { *os << c.what; }
};

class WithoutSessionBus : public ::testing::TestWithParam<NoBus> {};

// What a process without a usable bus shows: both posts delivered in the process, and one
// line on standard error however often it posts.
void expectLocalDeliveryOnly(ChildProcess& child, const std::string& name,
                             const std::string& payload) {
    EXPECT_EQ(child.readLine(kPatience), name + "\t" + payload);
    EXPECT_EQ(child.readLine(kPatience), name + "\t" + payload);
    EXPECT_EQ(child.readLine(kPatience), "reaches-others: no");
    EXPECT_EQ(child.waitExit(kPatience), 0);
    const auto log = child.readStderr(kPatience);
    EXPECT_NE(log.find("session bus"), std::string::npos) << log;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << "expected exactly one line:\n" << log;
}

const std::string kLoginInfo = R"({"eventName":"login"})";

TEST_P(WithoutSessionBus, DeliversInProcessAndSaysSoOnce) {
    qan::testsupport::TestRoot root;  // its XDG_RUNTIME_DIR holds no bus socket either
    auto address = GetParam().address;
    if (address) *address += (root.path() / "no-such-bus").string();
    const auto name = uniqueName("local");
    ChildProcess child(peer({"local", name, kLoginInfo}), {{"DBUS_SESSION_BUS_ADDRESS", address}});
    expectLocalDeliveryOnly(child, name, kLoginInfo);
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutSessionBus,
                         ::testing::Values(NoBus{"unset", std::nullopt},
                                           NoBus{"nothingListening", "unix:path="}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(LostSessionBus, LaterPostsStayInProcessAndSaySoOnce) {
    qan::testsupport::TestRoot root;
    OpenBus bus(root.path());
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    const auto name = uniqueName("lost");
    ChildProcess child(peer({"later", name, kLoginInfo}),
                       {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    ASSERT_EQ(child.readLine(kPatience), "ready");
    bus.stop();
    child.writeLine("go");
    expectLocalDeliveryOnly(child, name, kLoginInfo);
}

}  // namespace
