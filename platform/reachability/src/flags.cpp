#include "qan/reachability/flags.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace qan::reachability {

Target Target::internet(Family family) {
    Target target;
    target.kind = Kind::Internet;
    target.family = family;
    target.address.family = family;
    return target;
}

Target Target::forHostName(std::string name) {
    Target target;
    target.kind = Kind::HostName;
    target.hostName = std::move(name);
    return target;
}

Target Target::forAddress(IpAddress address) {
    Target target;
    target.kind = Kind::Address;
    target.family = address.family;
    target.address = address;
    return target;
}

Target Target::linkLocal() {
    Target target;
    target.kind = Kind::LinkLocal;
    target.address = IpAddress::v4(169, 254, 0, 0);
    return target;
}

namespace {

Flags readableOnly() {
    Flags flags;
    flags.readable = true;
    return flags;
}

Flags reachableVia(bool direct) {
    Flags flags = readableOnly();
    flags.reachable = true;
    flags.isDirect = direct;
    return flags;
}

Flags localAddress() {
    Flags flags = reachableVia(true);
    flags.isLocalAddress = true;
    return flags;
}

bool interfaceIsLoopback(const NetworkSnapshot& snapshot, const std::string& name) {
    for (const auto& a : snapshot.addresses)
        if (a.interface == name) return a.loopback;
    return name == "lo";
}

// Routes that can carry traffic to other hosts: up, not an unreachable marker, not looping
// back into this machine.
bool usable(const NetworkSnapshot& snapshot, const Route& route) {
    return route.up && !route.reject && !interfaceIsLoopback(snapshot, route.interface);
}

// A non-loopback interface that is up with an address of the family that is not link-local:
// the best guess at a way out when the routing tables cannot be read.
bool hasOutsideAddress(const NetworkSnapshot& snapshot, Family family) {
    return std::any_of(snapshot.addresses.begin(), snapshot.addresses.end(), [&](const auto& a) {
        return a.up && !a.loopback && a.address.family == family && !a.address.isLinkLocal();
    });
}

Flags internetFlags(Family family, const NetworkSnapshot& snapshot) {
    if (snapshot.routesReadable) {
        const bool viaDefault =
            std::any_of(snapshot.routes.begin(), snapshot.routes.end(), [&](const Route& r) {
                return r.isDefault() && r.destination.family == family && usable(snapshot, r);
            });
        return viaDefault ? reachableVia(false) : readableOnly();
    }
    return hasOutsideAddress(snapshot, family) ? reachableVia(false) : readableOnly();
}

Flags addressFlags(const IpAddress& address, const NetworkSnapshot& snapshot) {
    if (address.isUnspecified()) return internetFlags(address.family, snapshot);
    if (address.isLoopback()) return localAddress();
    for (const auto& a : snapshot.addresses)
        if (a.up && a.address == address) return localAddress();

    if (snapshot.routesReadable) {
        const Route* best = nullptr;
        for (const auto& r : snapshot.routes) {
            if (!usable(snapshot, r) || !address.inNetwork(r.destination, r.prefixLength)) continue;
            if (!best || r.prefixLength > best->prefixLength) best = &r;
        }
        return best ? reachableVia(!best->viaGateway) : readableOnly();
    }
    for (const auto& a : snapshot.addresses)
        if (a.up && !a.loopback && address.inNetwork(a.address, a.prefixLength))
            return reachableVia(true);
    if (!address.isLinkLocal() && hasOutsideAddress(snapshot, address.family))
        return reachableVia(false);
    return readableOnly();
}

bool isLocalHostName(const std::string& name) {
    constexpr std::string_view kLocalhost = "localhost";
    constexpr std::string_view kSuffix = ".localhost";
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!lower.empty() && lower.back() == '.') lower.pop_back();
    return lower == kLocalhost ||
           (lower.size() > kSuffix.size() &&
            lower.compare(lower.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0);
}

Flags hostNameFlags(const std::string& name, const NetworkSnapshot& snapshot) {
    if (name.empty()) return readableOnly();
    if (isLocalHostName(name)) return localAddress();
    if (auto literal = IpAddress::parse(name)) return addressFlags(*literal, snapshot);
    const Flags v4 = internetFlags(Family::IPv4, snapshot);
    return v4.reachable ? v4 : internetFlags(Family::IPv6, snapshot);
}

}  // namespace

Flags flagsFor(const Target& target, const NetworkSnapshot& snapshot) {
    if (!snapshot.readable) return {};
    switch (target.kind) {
        case Target::Kind::Internet:
            return internetFlags(target.family, snapshot);
        case Target::Kind::HostName:
            return hostNameFlags(target.hostName, snapshot);
        case Target::Kind::Address:
        case Target::Kind::LinkLocal:
            return addressFlags(target.address, snapshot);
    }
    return {};
}

}  // namespace qan::reachability
