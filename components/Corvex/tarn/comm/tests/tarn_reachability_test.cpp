#include "tarn/comm/tarn_reachability.h"

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "capture_appender.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"
#include "qan/testsupport/eventually.h"

namespace {

namespace reach = qan::reachability;
using tarn::comm::testing::CaptureTest;
using tarn::comm::testing::TakeCaptured;

reach::NetworkSnapshot Snapshot(bool ipv4, bool ipv6) {
    reach::NetworkSnapshot snapshot;
    snapshot.readable = true;
    snapshot.routesReadable = true;
    if (ipv4) {
        snapshot.addresses.push_back({"eth0", reach::IpAddress::v4(10, 0, 0, 2), 24, true, false});
        reach::Route route;
        route.interface = "eth0";
        route.destination = reach::IpAddress::v4(0, 0, 0, 0);
        route.viaGateway = true;
        route.up = true;
        snapshot.routes.push_back(route);
    }
    if (ipv6) {
        auto address = *reach::IpAddress::parse("2001:db8::2");
        snapshot.addresses.push_back({"eth1", address, 64, true, false});
        reach::Route route;
        route.interface = "eth1";
        route.destination = *reach::IpAddress::parse("::");
        route.viaGateway = true;
        route.up = true;
        snapshot.routes.push_back(route);
    }
    return snapshot;
}

TEST(TarnReachabilityStatus, FlagsMapToStatus) {
    TarnReachability reachability(nullptr, false);
    struct Case {
        reach::Flags flags;
        int network;
        int wifi;
    };
    auto flags = [](bool reachable, bool direct, bool required, bool on_traffic,
                    bool intervention) {
        reach::Flags f;
        f.readable = true;
        f.reachable = reachable;
        f.isDirect = direct;
        f.connectionRequired = required;
        f.connectionOnTraffic = on_traffic;
        f.interventionRequired = intervention;
        return f;
    };
    const Case cases[] = {
        {flags(false, true, false, false, false), 0, 0},
        {flags(true, false, false, false, false), 1, 0},
        {flags(true, true, false, false, false), 1, 1},
        {flags(true, false, true, false, false), 0, 0},
        {flags(true, false, true, true, false), 1, 0},
        {flags(true, false, true, true, true), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reachability.networkStatusForFlags(c.flags), c.network);
        EXPECT_EQ(reachability.localWiFiStatusForFlags(c.flags), c.wifi);
    }
}

TEST(TarnReachabilityStatus, InternetFallsBackToIPv6) {
    struct Case {
        bool ipv4;
        bool ipv6;
        reach::Family family;
        int status;
    };
    const Case cases[] = {
        {true, true, reach::Family::IPv4, 1},
        {false, true, reach::Family::IPv6, 1},
        {false, false, reach::Family::IPv6, 0},
    };
    for (const Case& c : cases) {
        auto snapshot = Snapshot(c.ipv4, c.ipv6);
        auto internet =
            TarnReachability::reachabilityForInternetConnection([snapshot] { return snapshot; });
        ASSERT_NE(internet, nullptr);
        EXPECT_EQ(internet->reference()->target().family, c.family);
        EXPECT_EQ(internet->currentReachabilityStatus(), c.status);
        EXPECT_FALSE(internet->connectionRequired());
    }
}

TEST(TarnReachabilityStatus, UnreadableNetworkIsNotReachable) {
    auto internet = TarnReachability::reachabilityForInternetConnection(
        [] { return reach::NetworkSnapshot{}; });
    EXPECT_EQ(internet->currentReachabilityStatus(), kTarnNotReachable);
    EXPECT_FALSE(internet->connectionRequired());
}

TEST(TarnReachabilityFactories, MakeTheirTargets) {
    EXPECT_EQ(TarnReachability::reachabilityWithHostName(""), nullptr);
    auto host = TarnReachability::reachabilityWithHostName("example.org");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->reference()->target().hostName, "example.org");

    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "192.0.2.7", &address.sin_addr);
    auto by_address = TarnReachability::reachabilityWithAddress(address);
    ASSERT_NE(by_address, nullptr);
    EXPECT_EQ(by_address->reference()->target().address.toString(), "192.0.2.7");

    auto wifi = TarnReachability::reachabilityForLocalWiFi();
    ASSERT_NE(wifi, nullptr);
    EXPECT_EQ(wifi->reference()->target().kind, reach::Target::Kind::LinkLocal);
}

class TarnReachabilityReports : public CaptureTest {};

TEST_F(TarnReachabilityReports, MissingReferenceIsReported) {
    TarnReachability empty(nullptr, false);
    EXPECT_EQ(empty.currentReachabilityStatus(), kTarnNotReachable);
    EXPECT_FALSE(empty.connectionRequired());
    EXPECT_FALSE(empty.TarnstartNotifier());
    auto records = TakeCaptured();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "[ASSERT(currentNetworkStatus called with NULL reachabilityRef)]");
    EXPECT_EQ(records[1].text, "[ASSERT(connectionRequired called with NULL reachabilityRef)]");
}

TEST(TarnReachabilityNotifier, ChangesArePostedOnTheMainQueue) {
    auto state = std::make_shared<std::atomic<bool>>(false);
    auto internet = std::make_unique<TarnReachability>(
        std::make_unique<reach::Reachability>(reach::Target::internet(reach::Family::IPv4),
                                              [state] { return Snapshot(state->load(), false); }),
        false);
    std::atomic<TarnReachability*> sender{nullptr};
    auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
        kNetworkReachabilityChangedNotification, [&](const qan::notify::Notification& n) {
            sender = std::any_cast<TarnReachability*>(n.object);
        });

    reach::NotifierOptions polling;
    polling.useNetlink = false;
    polling.pollInterval = std::chrono::milliseconds(10);
    ASSERT_TRUE(internet->TarnstartNotifier(polling));
    state->store(true);
    ASSERT_TRUE(qan::testsupport::eventually([&] {
        qan::dispatch::mainLoop().runUntilIdle();
        return sender.load() != nullptr;
    })) << "no reachability change was posted";
    EXPECT_EQ(sender.load(), internet.get());
    EXPECT_EQ(TarnReachability::getCacheReachabilityStatus(false), kTarnReachable);
    internet->TarnstopNotifier();
    internet.reset();
    // A change queued for an object that is gone is dropped.
    qan::dispatch::mainLoop().runUntilIdle();
}

}  // namespace
