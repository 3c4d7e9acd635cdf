#include "qan/notify/notification_center.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;
using qan::notify::Notification;
using qan::notify::NotificationCenter;
using qan::notify::ObserverToken;

TEST(NotificationCenter, DeliversToObserversOfTheNameInOrderOnThePostingThread) {
    NotificationCenter center;
    std::vector<std::string> calls;
    const int sender = 7;
    std::thread::id deliveredOn;
    auto first = center.addObserver("a", [&](const Notification& n) {
        calls.push_back("first:" + n.name + ":" + n.userInfo.at("k"));
        EXPECT_EQ(std::any_cast<const int*>(n.object), &sender);
        deliveredOn = std::this_thread::get_id();
    });
    auto other = center.addObserver("b", [&](const Notification&) { calls.push_back("b"); });
    auto second = center.addObserver("a", [&](const Notification&) { calls.push_back("second"); });

    center.post("a", &sender, {{"k", "v"}});
    EXPECT_EQ(calls, (std::vector<std::string>{"first:a:v", "second"}));
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());

    calls.clear();
    center.post("nobody");
    EXPECT_TRUE(calls.empty());
}

struct RemovalCase {
    const char* what;
    std::function<void(ObserverToken&, NotificationCenter&)> remove;
};

TEST(NotificationCenter, RemovedObserverIsNotCalled) {
    const RemovalCase cases[] = {
        {"reset", [](ObserverToken& t, NotificationCenter&) { t.reset(); }},
        {"removeObserver", [](ObserverToken& t, NotificationCenter& c) { c.removeObserver(t); }},
        {"destroyed",
         [](ObserverToken& t, NotificationCenter&) { ObserverToken gone(std::move(t)); }},
        {"overwritten", [](ObserverToken& t, NotificationCenter&) { t = ObserverToken(); }},
    };
    for (const auto& c : cases) {
        NotificationCenter center;
        int calls = 0;
        auto token = center.addObserver("n", [&](const Notification&) { ++calls; });
        ASSERT_TRUE(token.active()) << c.what;
        c.remove(token, center);
        EXPECT_FALSE(token.active()) << c.what;
        center.post("n");
        EXPECT_EQ(calls, 0) << c.what;
    }
}

TEST(NotificationCenter, MovedTokenKeepsTheObserver) {
    NotificationCenter center;
    int calls = 0;
    ObserverToken kept;
    {
        auto token = center.addObserver("n", [&](const Notification&) { ++calls; });
        kept = std::move(token);
    }
    center.post("n");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesAndOthersWhileDelivering) {
    NotificationCenter center;
    std::vector<std::string> calls;
    ObserverToken self, later;
    self = center.addObserver("n", [&](const Notification&) {
        calls.push_back("self");
        self.reset();
        later.reset();
    });
    later = center.addObserver("n", [&](const Notification&) { calls.push_back("later"); });
    center.post("n");
    center.post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
}

TEST(NotificationCenter, ObserverMayAddObserversWhileDelivering) {
    NotificationCenter center;
    std::vector<ObserverToken> added;
    int addedCalls = 0;
    auto adder = center.addObserver("n", [&](const Notification&) {
        added.push_back(center.addObserver("n", [&](const Notification&) { ++addedCalls; }));
    });
    center.post("n");  // the one added during delivery waits for the next post
    EXPECT_EQ(addedCalls, 0);
    center.post("n");
    EXPECT_EQ(addedCalls, 1);
}

TEST(NotificationCenter, RemovalWaitsForACallbackRunningOnAnotherThread) {
    NotificationCenter center;
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    std::atomic<bool> finished{false};
    auto token = center.addObserver("n", [&](const Notification&) {
        {
            std::lock_guard lock(mutex);
            inside = true;
        }
        changed.notify_all();
        std::this_thread::sleep_for(50ms);
        finished = true;
    });
    std::thread poster([&] { center.post("n"); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return inside; }));
    }
    token.reset();
    EXPECT_TRUE(finished);
    poster.join();
}

TEST(NotificationCenter, ConcurrentPostsAndRemovalsDeliverNothingAfterRemoval) {
    NotificationCenter center;
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
        posters.emplace_back([&] {
            while (!stop) center.post("n");
        });
    for (int round = 0; round < 200; ++round) {
        auto removed = std::make_shared<std::atomic<bool>>(false);
        auto lateCall = std::make_shared<std::atomic<bool>>(false);
        auto token = center.addObserver("n", [removed, lateCall](const Notification&) {
            if (*removed) *lateCall = true;
        });
        std::this_thread::yield();
        token.reset();
        *removed = true;
        EXPECT_FALSE(*lateCall) << "round " << round;
    }
    stop = true;
    for (auto& t : posters) t.join();
}

TEST(NotificationCenter, TokenMayOutliveItsCenter) {
    ObserverToken token;
    {
        NotificationCenter center;
        token = center.addObserver("n", [](const Notification&) {});
    }
    EXPECT_TRUE(token.active());
    token.reset();
    EXPECT_FALSE(token.active());
}

TEST(NotificationCenter, EmptyNameOrCallbackRegistersNothing) {
    NotificationCenter center;
    EXPECT_FALSE(center.addObserver("", [](const Notification&) {}).active());
    EXPECT_FALSE(center.addObserver("n", nullptr).active());
}

TEST(NotificationCenter, ThrowingObserverDoesNotStopDelivery) {
    NotificationCenter center;
    bool secondCalled = false;
    auto a = center.addObserver("n", [](const Notification&) { throw 1; });
    auto b = center.addObserver("n", [&](const Notification&) { secondCalled = true; });
    center.post("n");
    EXPECT_TRUE(secondCalled);
}

TEST(NotificationCenter, DefaultCenterIsOneProcessWideCenter) {
    auto& center = NotificationCenter::defaultCenter();
    EXPECT_EQ(&center, &NotificationCenter::defaultCenter());
    int calls = 0;
    auto token = center.addObserver("qan.test.default", [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter().post("qan.test.default");
    EXPECT_EQ(calls, 1);
}

}  // namespace
