#pragma once
// What the machine's network looks like at one moment: its interfaces with their addresses
// and its routes. Reachability flags are computed from a snapshot, so tests build snapshots by
// hand instead of changing the machine.
//
//   auto snap = qan::reachability::readNetworkSnapshot();
//   for (const auto& a : snap.addresses) std::cout << a.interface << '\n';

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qan::reachability {

enum class Family { IPv4, IPv6 };

// An address in network byte order; an IPv4 address uses the first 4 bytes.
struct IpAddress {
    Family family = Family::IPv4;
    std::array<std::uint8_t, 16> bytes{};

    static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    static std::optional<IpAddress> parse(std::string_view text);  // dotted quad or IPv6 text
    std::string toString() const;

    bool isLoopback() const;   // 127.0.0.0/8, ::1
    bool isLinkLocal() const;  // 169.254.0.0/16, fe80::/10
    bool isUnspecified() const;
    // Whether the first `prefixLength` bits equal those of `network` (same family only).
    bool inNetwork(const IpAddress& network, int prefixLength) const;

    bool operator==(const IpAddress&) const = default;
};

struct InterfaceAddress {
    std::string interface;
    IpAddress address;
    int prefixLength = 0;
    bool up = false;  // IFF_UP and IFF_RUNNING
    bool loopback = false;
};

struct Route {
    std::string interface;
    IpAddress destination;
    int prefixLength = 0;
    bool viaGateway = false;
    bool up = false;      // RTF_UP
    bool reject = false;  // RTF_REJECT: an unreachable route

    bool isDefault() const { return prefixLength == 0; }
};

struct NetworkSnapshot {
    bool readable = false;  // false when not even the interface list could be read
    std::vector<InterfaceAddress> addresses;
    bool routesReadable = false;  // false: `routes` says nothing, judge by interfaces alone
    std::vector<Route> routes;
};

// Reads getifaddrs() and /proc/net/route, /proc/net/ipv6_route.
NetworkSnapshot readNetworkSnapshot();

// The parsers behind readNetworkSnapshot(), for the tables' text form. Lines that do not
// parse are skipped.
std::vector<Route> parseIPv4RouteTable(std::string_view text);
std::vector<Route> parseIPv6RouteTable(std::string_view text);

}  // namespace qan::reachability
