#include "qan/reachability/reachability.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;
using qan::reachability::Family;
using qan::reachability::Flags;
using qan::reachability::InterfaceAddress;
using qan::reachability::IpAddress;
using qan::reachability::NetworkSnapshot;
using qan::reachability::NotifierOptions;
using qan::reachability::Reachability;
using qan::reachability::Route;
using qan::reachability::Target;

NetworkSnapshot snapshot(bool v4, bool v6) {
    NetworkSnapshot s;
    s.readable = true;
    s.routesReadable = true;
    s.addresses.push_back({"lo", *IpAddress::parse("127.0.0.1"), 8, true, true});
    if (v4) {
        s.addresses.push_back({"eth0", *IpAddress::parse("192.0.2.2"), 24, true, false});
        s.routes.push_back({"eth0", *IpAddress::parse("0.0.0.0"), 0, true, true, false});
    }
    if (v6) {
        s.addresses.push_back({"eth0", *IpAddress::parse("fd00::2"), 64, true, false});
        s.routes.push_back({"eth0", *IpAddress::parse("::"), 0, true, true, false});
    }
    return s;
}

// A snapshot source the test can switch while a notifier polls it.
class FakeNetwork {
  public:
    explicit FakeNetwork(NetworkSnapshot initial) : current_(std::move(initial)) {}
    void set(NetworkSnapshot next) {
        std::lock_guard lock(mutex_);
        current_ = std::move(next);
    }
    qan::reachability::SnapshotSource source() {
        return [this] {
            std::lock_guard lock(mutex_);
            return current_;
        };
    }

  private:
    std::mutex mutex_;
    NetworkSnapshot current_;
};

// Collects reported flags; waits are bounded so a broken notifier fails instead of hanging.
class Reports {
  public:
    void add(const Flags& flags) {
        std::lock_guard lock(mutex_);
        seen_.push_back(flags);
        changed_.notify_all();
    }
    bool waitFor(std::size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return seen_.size() >= n; });
    }
    std::vector<Flags> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Flags> seen_;
};

constexpr NotifierOptions kFastPolling{false, std::chrono::milliseconds(5)};

TEST(Reachability, InternetConnectionPrefersIPv4AndFallsBackToIPv6) {
    struct Case {
        const char* what;
        bool v4, v6;
        Family expected;
        bool reachable;
    } const cases[] = {
        {"dual stack", true, true, Family::IPv4, true},
        {"ipv4 only", true, false, Family::IPv4, true},
        {"ipv6 only", false, true, Family::IPv6, true},
        {"offline", false, false, Family::IPv6, false},
    };
    for (const auto& c : cases) {
        FakeNetwork network(snapshot(c.v4, c.v6));
        auto reach = Reachability::forInternetConnection(network.source());
        ASSERT_TRUE(reach) << c.what;
        EXPECT_EQ(reach->target().kind, Target::Kind::Internet) << c.what;
        EXPECT_EQ(reach->target().family, c.expected) << c.what;
        EXPECT_EQ(reach->currentFlags().reachable, c.reachable) << c.what;
    }
}

TEST(Reachability, NotifierReportsEachChangeOnce) {
    FakeNetwork network(snapshot(true, false));
    Reachability reach(Target::internet(Family::IPv4), network.source());
    Reports reports;
    ASSERT_TRUE(reach.startNotifier(
        [&](Reachability& r, const Flags& f) {
            EXPECT_EQ(&r, &reach);
            reports.add(f);
        },
        kFastPolling));
    EXPECT_TRUE(reach.notifierRunning());
    EXPECT_FALSE(reach.startNotifier([](Reachability&, const Flags&) {}, kFastPolling));

    network.set(snapshot(false, false));
    ASSERT_TRUE(reports.waitFor(1));
    network.set(snapshot(false, true));  // IPv6 appears: no change for an IPv4 target
    network.set(snapshot(true, true));
    ASSERT_TRUE(reports.waitFor(2));
    reach.stopNotifier();
    EXPECT_FALSE(reach.notifierRunning());

    const auto seen = reports.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].reachable);
    EXPECT_TRUE(seen[1].reachable);
    EXPECT_TRUE(seen[0].readable && seen[1].readable);
}

TEST(Reachability, CallbackMayStopTheNotifier) {
    FakeNetwork network(snapshot(true, false));
    Reachability reach(Target::internet(Family::IPv4), network.source());
    Reports reports;
    ASSERT_TRUE(reach.startNotifier(
        [&](Reachability& r, const Flags& f) {
            r.stopNotifier();
            reports.add(f);
        },
        kFastPolling));
    network.set(snapshot(false, false));
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_FALSE(reach.notifierRunning());
    // A restart works after a stop from inside the callback.
    ASSERT_TRUE(
        reach.startNotifier([&](Reachability&, const Flags& f) { reports.add(f); }, kFastPolling));
    network.set(snapshot(true, false));
    ASSERT_TRUE(reports.waitFor(2));
}

TEST(Reachability, NetlinkNotifierStartsAndStops) {
    auto reach = Reachability::forInternetConnection();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(reach->startNotifier([](Reachability&, const Flags&) {}));
        EXPECT_TRUE(reach->notifierRunning());
        reach->stopNotifier();
        EXPECT_FALSE(reach->notifierRunning());
    }
    ASSERT_TRUE(reach->startNotifier([](Reachability&, const Flags&) {}));
    reach.reset();  // the destructor stops it
}

TEST(Reachability, FactoriesMakeTheirTargets) {
    EXPECT_EQ(Reachability::withHostName(""), nullptr);
    auto host = Reachability::withHostName("localhost");
    ASSERT_TRUE(host);
    EXPECT_EQ(host->target().kind, Target::Kind::HostName);
    EXPECT_TRUE(host->currentFlags().isLocalAddress);
    auto address = Reachability::withAddress(*IpAddress::parse("127.0.0.1"));
    EXPECT_EQ(address->target().kind, Target::Kind::Address);
    EXPECT_TRUE(address->currentFlags().reachable);
    auto linkLocal = Reachability::forLinkLocal();
    EXPECT_EQ(linkLocal->target().address, IpAddress::v4(169, 254, 0, 0));
}

TEST(Reachability, ReadsThisMachine) {
    const NetworkSnapshot s = qan::reachability::readNetworkSnapshot();
    ASSERT_TRUE(s.readable);
    EXPECT_TRUE(std::any_of(s.addresses.begin(), s.addresses.end(),
                            [](const InterfaceAddress& a) { return a.loopback; }));
    EXPECT_TRUE(Reachability::forInternetConnection()->currentFlags().readable);
}

}  // namespace
