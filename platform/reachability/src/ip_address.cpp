#include <arpa/inet.h>

#include <cstring>

#include "qan/reachability/network_snapshot.h"

namespace qan::reachability {

IpAddress IpAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddress address;
    address.bytes = {a, b, c, d};
    return address;
}

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
    const std::string s(text);
    if (s.find('\0') != std::string::npos) return std::nullopt;
    IpAddress address;
    if (::inet_pton(AF_INET, s.c_str(), address.bytes.data()) == 1) return address;
    address.family = Family::IPv6;
    if (::inet_pton(AF_INET6, s.c_str(), address.bytes.data()) == 1) return address;
    return std::nullopt;
}

std::string IpAddress::toString() const {
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(family == Family::IPv4 ? AF_INET : AF_INET6, bytes.data(), text, sizeof text);
    return text;
}

bool IpAddress::isLoopback() const {
    if (family == Family::IPv4) return bytes[0] == 127;
    static const IpAddress kLoopback6 = *parse("::1");
    return *this == kLoopback6;
}

bool IpAddress::isLinkLocal() const {
    if (family == Family::IPv4) return bytes[0] == 169 && bytes[1] == 254;
    return bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80;
}

bool IpAddress::isUnspecified() const {
    const std::size_t n = family == Family::IPv4 ? 4 : 16;
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

bool IpAddress::inNetwork(const IpAddress& network, int prefixLength) const {
    if (family != network.family) return false;
    const int maxBits = family == Family::IPv4 ? 32 : 128;
    if (prefixLength < 0 || prefixLength > maxBits) return false;
    const int whole = prefixLength / 8;
    if (std::memcmp(bytes.data(), network.bytes.data(), static_cast<std::size_t>(whole)) != 0)
        return false;
    const int rest = prefixLength % 8;
    if (rest == 0) return true;
    const auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
    return (bytes[whole] & mask) == (network.bytes[whole] & mask);
}

}  // namespace qan::reachability
