#include "qan/reachability/network_snapshot.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace qan::reachability {
namespace {

int prefixOf(const sockaddr* netmask, Family family) {
    if (!netmask) return family == Family::IPv4 ? 32 : 128;
    const std::uint8_t* bytes;
    std::size_t n;
    if (family == Family::IPv4) {
        bytes = reinterpret_cast<const std::uint8_t*>(
            &reinterpret_cast<const sockaddr_in*>(netmask)->sin_addr);
        n = 4;
    } else {
        bytes = reinterpret_cast<const std::uint8_t*>(
            &reinterpret_cast<const sockaddr_in6*>(netmask)->sin6_addr);
        n = 16;
    }
    int bits = 0;
    for (std::size_t i = 0; i < n; ++i) bits += __builtin_popcount(bytes[i]);
    return bits;
}

bool readText(const char* file, std::string& out) {
    std::ifstream in(file);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

}  // namespace

NetworkSnapshot readNetworkSnapshot() {
    NetworkSnapshot snapshot;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return snapshot;
    snapshot.readable = true;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr) continue;
        const int af = it->ifa_addr->sa_family;
        if (af != AF_INET && af != AF_INET6) continue;
        InterfaceAddress entry;
        entry.interface = it->ifa_name ? it->ifa_name : "";
        entry.address.family = af == AF_INET ? Family::IPv4 : Family::IPv6;
        if (af == AF_INET)
            std::memcpy(entry.address.bytes.data(),
                        &reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr, 4);
        else
            std::memcpy(entry.address.bytes.data(),
                        &reinterpret_cast<const sockaddr_in6*>(it->ifa_addr)->sin6_addr, 16);
        entry.prefixLength = prefixOf(it->ifa_netmask, entry.address.family);
        entry.up = (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING);
        entry.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
        snapshot.addresses.push_back(std::move(entry));
    }
    ::freeifaddrs(list);

    std::string v4, v6;
    const bool haveV4 = readText("/proc/net/route", v4);
    const bool haveV6 = readText("/proc/net/ipv6_route", v6);
    // A kernel without IPv6 has no ipv6_route; IPv4 routes alone still count as readable.
    snapshot.routesReadable = haveV4;
    if (haveV4) snapshot.routes = parseIPv4RouteTable(v4);
    if (haveV6) {
        auto routes6 = parseIPv6RouteTable(v6);
        snapshot.routes.insert(snapshot.routes.end(), routes6.begin(), routes6.end());
    }
    return snapshot;
}

}  // namespace qan::reachability
