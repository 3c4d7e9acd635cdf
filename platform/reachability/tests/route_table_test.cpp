#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/reachability/network_snapshot.h"

namespace {
using qan::reachability::IpAddress;
using qan::reachability::parseIPv4RouteTable;
using qan::reachability::parseIPv6RouteTable;
using qan::reachability::Route;

struct Expected {
    std::string interface;
    std::string destination;
    int prefixLength;
    bool viaGateway;
    bool up;
    bool reject;
};

void expectRoutes(const std::vector<Route>& routes, const std::vector<Expected>& expected) {
    ASSERT_EQ(routes.size(), expected.size());
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const auto& r = routes[i];
        const auto& e = expected[i];
        EXPECT_EQ(r.interface, e.interface) << i;
        EXPECT_EQ(r.destination.toString(), e.destination) << i;
        EXPECT_EQ(r.prefixLength, e.prefixLength) << i;
        EXPECT_EQ(r.viaGateway, e.viaGateway) << i;
        EXPECT_EQ(r.up, e.up) << i;
        EXPECT_EQ(r.reject, e.reject) << i;
    }
}

TEST(RouteTable, ParsesIPv4Table) {
    const std::string text =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
        "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        "wlan0\t0000FEA9\t00000000\t0000\t0\t0\t1000\t0000FFFF\t0\t0\t0\n"
        "bad\tZZZZ\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
        "short line\n"
        "lo\t0000007F\t00000000\t0201\t0\t0\t0\t000000FF\t0\t0\t0\n";
    expectRoutes(parseIPv4RouteTable(text), {
                                                {"eth0", "0.0.0.0", 0, true, true, false},
                                                {"eth0", "192.0.2.0", 24, false, true, false},
                                                {"wlan0", "169.254.0.0", 16, false, false, false},
                                                {"lo", "127.0.0.0", 8, false, true, true},
                                            });
}

TEST(RouteTable, ParsesIPv6Table) {
    const std::string text =
        "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n"
        "0000 00 0000 00 0000 0 0 0 1 eth0\n"
        "fd000000000000000000000000000000 99 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n";
    expectRoutes(parseIPv6RouteTable(text), {
                                                {"eth0", "fd00::", 64, false, true, false},
                                                {"eth0", "::", 0, true, true, false},
                                                {"lo", "::", 0, false, false, true},
                                            });
}

struct NetworkCase {
    const char* address;
    const char* network;
    int prefix;
    bool inside;
};

TEST(IpAddress, ParsesAndMatchesNetworks) {
    const NetworkCase cases[] = {
        {"192.0.2.77", "192.0.2.0", 24, true},    {"192.0.3.1", "192.0.2.0", 24, false},
        {"169.254.9.9", "169.254.0.0", 16, true}, {"10.1.2.3", "10.0.0.0", 15, true},
        {"10.2.2.3", "10.0.0.0", 15, false},      {"1.2.3.4", "0.0.0.0", 0, true},
        {"fd00::2", "fd00::", 64, true},          {"fd01::2", "fd00::", 64, false},
        {"fe80::1", "fe80::", 10, true},          {"::1", "0.0.0.0", 0, false},
        {"1.2.3.4", "1.2.3.4", 33, false},
    };
    for (const auto& c : cases) {
        auto address = IpAddress::parse(c.address);
        auto network = IpAddress::parse(c.network);
        ASSERT_TRUE(address && network) << c.address;
        EXPECT_EQ(address->inNetwork(*network, c.prefix), c.inside)
            << c.address << " in " << c.network << "/" << c.prefix;
    }
    for (const char* bad : {"", "1.2.3", "256.1.1.1", "host.example", "::g"})
        EXPECT_FALSE(IpAddress::parse(bad)) << bad;
    EXPECT_EQ(IpAddress::parse("fe80::fc:ff:fe00:1")->toString(), "fe80::fc:ff:fe00:1");
}

}  // namespace
