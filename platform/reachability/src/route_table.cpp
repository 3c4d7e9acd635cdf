#include <cstring>
#include <sstream>
#include <string>

#include "qan/reachability/network_snapshot.h"

namespace qan::reachability {
namespace {

// Flag bits of the kernel's route tables (linux/route.h).
constexpr unsigned kRtfUp = 0x0001;
constexpr unsigned kRtfGateway = 0x0002;
constexpr unsigned kRtfReject = 0x0200;

bool parseHex(const std::string& text, unsigned long long& out) {
    if (text.empty() || text.size() > 16) return false;
    out = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        out = out * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

// 32 hex digits, most significant byte first.
bool parseHex128(const std::string& text, std::array<std::uint8_t, 16>& out) {
    if (text.size() != 32) return false;
    for (std::size_t i = 0; i < 16; ++i) {
        unsigned long long byte = 0;
        if (!parseHex(text.substr(i * 2, 2), byte)) return false;
        out[i] = static_cast<std::uint8_t>(byte);
    }
    return true;
}

template <class Parse>
std::vector<Route> parseLines(std::string_view text, Parse parseLine) {
    std::vector<Route> routes;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        Route route;
        if (parseLine(line, route)) routes.push_back(std::move(route));
    }
    return routes;
}

void applyFlags(unsigned long long flags, Route& route) {
    route.up = (flags & kRtfUp) != 0;
    route.viaGateway = (flags & kRtfGateway) != 0;
    route.reject = (flags & kRtfReject) != 0;
}

}  // namespace

// Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT; the addresses are
// the kernel's network-order words printed as host-order hex.
std::vector<Route> parseIPv4RouteTable(std::string_view text) {
    return parseLines(text, [](const std::string& line, Route& route) {
        std::istringstream fields(line);
        std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
        if (!(fields >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask))
            return false;
        unsigned long long destValue = 0, flagValue = 0, maskValue = 0;
        if (!parseHex(dest, destValue) || !parseHex(flags, flagValue) ||
            !parseHex(mask, maskValue) || destValue > 0xffffffffULL || maskValue > 0xffffffffULL)
            return false;
        const auto destWord = static_cast<std::uint32_t>(destValue);
        const auto maskWord = static_cast<std::uint32_t>(maskValue);
        route.interface = iface;
        route.destination.family = Family::IPv4;
        std::memcpy(route.destination.bytes.data(), &destWord, 4);
        std::array<std::uint8_t, 4> maskBytes{};
        std::memcpy(maskBytes.data(), &maskWord, 4);
        int prefix = 0;
        for (auto b : maskBytes) prefix += __builtin_popcount(b);
        route.prefixLength = prefix;
        applyFlags(flagValue, route);
        return true;
    });
}

// dest dest_len src src_len next_hop metric refcnt use flags iface
std::vector<Route> parseIPv6RouteTable(std::string_view text) {
    return parseLines(text, [](const std::string& line, Route& route) {
        std::istringstream fields(line);
        std::string dest, destLen, src, srcLen, nextHop, metric, refcnt, use, flags, iface;
        if (!(fields >> dest >> destLen >> src >> srcLen >> nextHop >> metric >> refcnt >> use >>
              flags >> iface))
            return false;
        unsigned long long prefix = 0, flagValue = 0;
        route.destination.family = Family::IPv6;
        if (!parseHex128(dest, route.destination.bytes) || !parseHex(destLen, prefix) ||
            prefix > 128 || !parseHex(flags, flagValue))
            return false;
        route.interface = iface;
        route.prefixLength = static_cast<int>(prefix);
        applyFlags(flagValue, route);
        return true;
    });
}

}  // namespace qan::reachability
