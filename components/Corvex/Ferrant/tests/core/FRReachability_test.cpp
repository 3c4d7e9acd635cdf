#include "Ferrant/core/FRReachability.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace ferrant;
using qan::reachability::Flags;

TEST(FRReachability, StatusOfFlags) {
    const std::vector<std::pair<Flags, int64_t>> cases = {
        {Flags{.readable = true}, 0},
        {Flags{.readable = true, .reachable = true}, 10},
        {Flags{.readable = true, .reachable = true, .connectionRequired = true}, 0},
        {Flags{.readable = true,
               .reachable = true,
               .connectionRequired = true,
               .connectionOnTraffic = true},
         10},
        {Flags{.readable = true,
               .reachable = true,
               .connectionRequired = true,
               .connectionOnDemand = true,
               .interventionRequired = true},
         0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(FRReachability::networkStatusForFlags(cases[i].first), cases[i].second) << i;
    }
}

TEST(FRReachability, CurrentStatusFollowsTheNetwork) {
    using namespace qan::reachability;
    NetworkSnapshot online;
    online.readable = true;
    online.routesReadable = true;
    online.addresses = {{"eth0", *IpAddress::parse("10.0.0.2"), 24, true, false}};
    online.routes = {{"eth0", *IpAddress::parse("0.0.0.0"), 0, true, true, false}};
    NetworkSnapshot unreadable;

    FRReachability up(
        std::make_unique<Reachability>(Target::internet(Family::IPv4), [&] { return online; }));
    EXPECT_EQ(up.currentReachabilityStatus(), FRNetworkStatusReachable);
    EXPECT_FALSE(up.connectionRequired());
    FRReachability unknown(
        std::make_unique<Reachability>(Target::internet(Family::IPv4), [&] { return unreadable; }));
    EXPECT_EQ(unknown.currentReachabilityStatus(), FRNetworkStatusNotReachable);

    EXPECT_FALSE(FRReachability::reachabilityWithHostName(""));
    EXPECT_TRUE(FRReachability::reachabilityForInternetConnection());
}

}  // namespace
