#include "qan/reachability/flags.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
using qan::reachability::Family;
using qan::reachability::Flags;
using qan::reachability::flagsFor;
using qan::reachability::InterfaceAddress;
using qan::reachability::IpAddress;
using qan::reachability::NetworkSnapshot;
using qan::reachability::Route;
using qan::reachability::Target;

IpAddress ip(const char* text) { return *IpAddress::parse(text); }

InterfaceAddress iface(const char* name, const char* address, int prefix, bool up = true) {
    return {name, ip(address), prefix, up, std::string(name) == "lo"};
}

Route route(const char* name, const char* destination, int prefix, bool gateway,
            bool reject = false) {
    return {name, ip(destination), prefix, gateway, true, reject};
}

NetworkSnapshot loopbackOnly() {
    NetworkSnapshot s;
    s.readable = true;
    s.routesReadable = true;
    s.addresses = {iface("lo", "127.0.0.1", 8), iface("lo", "::1", 128)};
    s.routes = {route("lo", "::", 0, false, /*reject=*/true)};
    return s;
}

// A typical wired machine: IPv4 and IPv6 default routes through eth0.
NetworkSnapshot wired() {
    NetworkSnapshot s = loopbackOnly();
    s.addresses.push_back(iface("eth0", "192.0.2.2", 24));
    s.addresses.push_back(iface("eth0", "fd00::2", 64));
    s.addresses.push_back(iface("eth0", "fe80::1", 64));
    s.routes.push_back(route("eth0", "0.0.0.0", 0, true));
    s.routes.push_back(route("eth0", "192.0.2.0", 24, false));
    s.routes.push_back(route("eth0", "169.254.0.0", 16, false));
    s.routes.push_back(route("eth0", "fd00::", 64, false));
    s.routes.push_back(route("eth0", "::", 0, true));
    return s;
}

NetworkSnapshot ipv6Only() {
    NetworkSnapshot s = loopbackOnly();
    s.addresses.push_back(iface("eth0", "fd00::2", 64));
    s.routes.push_back(route("eth0", "::", 0, true));
    return s;
}

// Interfaces known but the routing tables unreadable: judged by interfaces alone.
NetworkSnapshot noRoutes() {
    NetworkSnapshot s;
    s.readable = true;
    s.addresses = {iface("lo", "127.0.0.1", 8), iface("eth0", "192.0.2.2", 24)};
    return s;
}

NetworkSnapshot interfaceDown() {
    NetworkSnapshot s = noRoutes();
    s.addresses[1].up = false;
    return s;
}

Flags flags(bool reachable, bool direct = false, bool local = false) {
    Flags f;
    f.readable = true;
    f.reachable = reachable;
    f.isDirect = direct;
    f.isLocalAddress = local;
    return f;
}

std::string describe(const Flags& f) {
    return std::string("readable=") + (f.readable ? "1" : "0") +
           " reachable=" + (f.reachable ? "1" : "0") + " direct=" + (f.isDirect ? "1" : "0") +
           " local=" + (f.isLocalAddress ? "1" : "0");
}

struct FlagCase {
    const char* what;
    NetworkSnapshot snapshot;
    Target target;
    Flags expected;
};

TEST(ReachabilityFlags, MapsSnapshotsToFlags) {
    const std::vector<FlagCase> cases = {
        {"internet v4 wired", wired(), Target::internet(Family::IPv4), flags(true)},
        {"internet v6 wired", wired(), Target::internet(Family::IPv6), flags(true)},
        {"internet v4 loopback only", loopbackOnly(), Target::internet(Family::IPv4), flags(false)},
        {"internet v6 unreachable route on lo", loopbackOnly(), Target::internet(Family::IPv6),
         flags(false)},
        {"internet v4 on ipv6-only", ipv6Only(), Target::internet(Family::IPv4), flags(false)},
        {"internet v6 on ipv6-only", ipv6Only(), Target::internet(Family::IPv6), flags(true)},
        {"internet without routes, interface up", noRoutes(), Target::internet(Family::IPv4),
         flags(true)},
        {"internet without routes, interface down", interfaceDown(), Target::internet(Family::IPv4),
         flags(false)},
        {"address on the local subnet", wired(), Target::forAddress(ip("192.0.2.9")),
         flags(true, true)},
        {"address via gateway", wired(), Target::forAddress(ip("198.51.100.1")), flags(true)},
        {"own address", wired(), Target::forAddress(ip("192.0.2.2")), flags(true, true, true)},
        {"loopback address", loopbackOnly(), Target::forAddress(ip("127.0.0.1")),
         flags(true, true, true)},
        {"remote address, loopback only", loopbackOnly(), Target::forAddress(ip("198.51.100.1")),
         flags(false)},
        {"subnet by interface when no routes", noRoutes(), Target::forAddress(ip("192.0.2.7")),
         flags(true, true)},
        {"zero address is the internet", wired(), Target::forAddress(ip("0.0.0.0")), flags(true)},
        {"link-local with its route", wired(), Target::linkLocal(), flags(true, true)},
        {"link-local only via gateway", ipv6Only(), Target::linkLocal(), flags(false)},
        {"link-local without routes or link-local address", noRoutes(), Target::linkLocal(),
         flags(false)},
        {"host name rides the internet", wired(), Target::forHostName("updates.example"),
         flags(true)},
        {"host name on ipv6-only", ipv6Only(), Target::forHostName("updates.example"), flags(true)},
        {"host name offline", loopbackOnly(), Target::forHostName("updates.example"), flags(false)},
        {"localhost", loopbackOnly(), Target::forHostName("LocalHost."), flags(true, true, true)},
        {"address literal as host", wired(), Target::forHostName("192.0.2.5"), flags(true, true)},
        {"unreadable snapshot", NetworkSnapshot{}, Target::internet(Family::IPv4), Flags{}},
    };
    for (const auto& c : cases) {
        const Flags actual = flagsFor(c.target, c.snapshot);
        EXPECT_EQ(actual, c.expected) << c.what << ": got " << describe(actual);
        // Linux has no connection-on-demand: these never come from a snapshot.
        EXPECT_FALSE(actual.connectionRequired || actual.connectionOnTraffic ||
                     actual.connectionOnDemand || actual.interventionRequired)
            << c.what;
    }
}

TEST(ReachabilityFlags, LinkLocalReachableThroughALinkLocalInterfaceAddress) {
    NetworkSnapshot s = noRoutes();
    s.addresses.push_back(iface("eth1", "169.254.3.4", 16));
    EXPECT_EQ(flagsFor(Target::linkLocal(), s), flags(true, true));
    s.addresses.back().up = false;
    EXPECT_EQ(flagsFor(Target::linkLocal(), s), flags(false));
}

TEST(ReachabilityFlags, LongestPrefixDecidesDirectness) {
    NetworkSnapshot s = loopbackOnly();
    s.addresses.push_back(iface("eth0", "10.0.0.2", 8));
    s.routes.push_back(route("eth0", "10.0.0.0", 8, false));
    s.routes.push_back(route("eth0", "10.9.0.0", 16, true));
    EXPECT_EQ(flagsFor(Target::forAddress(ip("10.1.1.1")), s), flags(true, true));
    EXPECT_EQ(flagsFor(Target::forAddress(ip("10.9.1.1")), s), flags(true, false));
}

}  // namespace
