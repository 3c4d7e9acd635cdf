#include "qan/notify/distributed_notification_center.h"

#include <chrono>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/testsupport/test_root.h"

namespace {
using namespace std::chrono_literals;
using qan::notify::DistributedNotification;
using qan::notify::DistributedNotificationCenter;

// Names are unique per process: tests of other processes share the session bus.
std::string uniqueName(const std::string& what) {
    return "qan.test." + std::to_string(getpid()) + "." + what;
}

struct Refused {
    const char* what;
    std::string name;
    std::string userInfo;
    const char* errorMentions;
    friend void PrintTo(const Refused& c, std::ostream* os) { *os << c.what; }
};

class DistributedPostRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(DistributedPostRefuses, BadInputIsDeliveredNowhere) {
    qan::testsupport::TestRoot root;
    DistributedNotificationCenter center;
    const auto& c = GetParam();
    std::vector<std::string> seen;
    auto token =
        center.addObserver(c.name.empty() ? uniqueName("empty") : c.name,
                           [&](const DistributedNotification& n) { seen.push_back(n.name); });
    std::string error;
    EXPECT_FALSE(center.post(c.name, c.userInfo, &error));
    EXPECT_NE(error.find(c.errorMentions), std::string::npos) << error;
    EXPECT_FALSE(center.post(c.name, c.userInfo));  // without an error slot
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_TRUE(seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DistributedPostRefuses,
    ::testing::Values(Refused{"emptyName", "", "", "name is empty"},
                      Refused{"nameNotUtf8", uniqueName("bad\xff"), "", "not valid UTF-8"},
                      Refused{"nameOverlongUtf8", uniqueName("bad\xc0\xaf"), "", "not valid UTF-8"},
                      Refused{"nameSurrogate", uniqueName("bad\xed\xa0\x80"), "",
                              "not valid UTF-8"},
                      Refused{"nameWithNul", uniqueName(std::string("bad\0x", 5)), "", "NUL"},
                      Refused{"infoNotJson", uniqueName("a"), "eventName=login", "not valid JSON"},
                      Refused{"infoTruncated", uniqueName("a"), R"({"pid":)", "not valid JSON"},
                      Refused{"infoArray", uniqueName("a"), "[1,2]", "not a JSON object"},
                      Refused{"infoString", uniqueName("a"), R"("login")", "not a JSON object"},
                      Refused{"infoBadUtf8", uniqueName("a"), "{\"k\":\"\xff\"}", "not valid JSON"},
                      Refused{"infoTwoObjects", uniqueName("a"), "{} {}", "not valid JSON"}),
    [](const auto& info) { return std::string(info.param.what); });

class DistributedPostDelivers : public ::testing::TestWithParam<std::string> {};

TEST_P(DistributedPostDelivers, ReachesObserversOnTheirQueuesWithTheUserInfoAsPosted) {
    qan::testsupport::TestRoot root;
    DistributedNotificationCenter center;
    const auto name = uniqueName("deliver");
    qan::dispatch::SerialQueue queue("notify.observer");
    std::promise<std::pair<DistributedNotification, bool>> onQueue;
    std::vector<DistributedNotification> onMain;
    auto queued = center.addObserver(
        name,
        [&](const DistributedNotification& n) {
            onQueue.set_value({n, queue.isCurrent()});
        },
        queue);
    auto main =
        center.addObserver(name, [&](const DistributedNotification& n) { onMain.push_back(n); });
    auto other = center.addObserver(uniqueName("other"), [&](const DistributedNotification& n) {
        ADD_FAILURE() << "got " << n.name;
    });

    std::string error;
    ASSERT_TRUE(center.post(name, GetParam(), &error)) << error;
    qan::dispatch::mainLoop().runUntilIdle();

    ASSERT_EQ(onMain.size(), 1u);
    EXPECT_EQ(onMain[0].name, name);
    EXPECT_EQ(onMain[0].userInfo, GetParam());
    auto [delivered, ranOnQueue] = onQueue.get_future().get();
    EXPECT_EQ(delivered.userInfo, GetParam());
    EXPECT_TRUE(ranOnQueue);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, DistributedPostDelivers,
    ::testing::Values("", "{}", " \n{ }",
                      R"({"eventName":"login","processName":"Storvane","pid":4242})",
                      R"({"TaskId":"t1","Content":{"items":[1,2,{"x":null}]},"Text":"已登录"})"));

TEST(DistributedNotificationCenter, ResetTokenDropsDeliveriesStillWaitingOnTheQueue) {
    qan::testsupport::TestRoot root;
    DistributedNotificationCenter center;
    const auto name = uniqueName("reset");
    int calls = 0;
    auto token = center.addObserver(name, [&](const DistributedNotification&) { ++calls; });
    ASSERT_TRUE(center.post(name));
    token.reset();
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(token.active());
}

TEST(DistributedNotificationCenter, EmptyNameOrCallbackRegistersNothing) {
    DistributedNotificationCenter center;
    EXPECT_FALSE(center.addObserver("", [](const DistributedNotification&) {}).active());
    EXPECT_FALSE(center.addObserver(uniqueName("x"), nullptr).active());
}

}  // namespace
