#pragma once
// Reachability flags, modelled on the macOS reachability flags, and the pure mapping from a
// network snapshot to the flags of a target.
//
//   auto target = qan::reachability::Target::forAddress(*IpAddress::parse("10.0.0.1"));
//   auto flags = qan::reachability::flagsFor(target, qan::reachability::readNetworkSnapshot());
//   if (flags.readable && flags.reachable) ...
//
// Linux has no connection-on-demand, so ConnectionRequired, ConnectionOnTraffic,
// ConnectionOnDemand and InterventionRequired are never set by the mapping; they exist so
// code written against the macOS flags reads the same.

#include <string>

#include "qan/reachability/network_snapshot.h"

namespace qan::reachability {

struct Flags {
    bool readable = false;  // false: the state could not be read, every other field is false
    bool reachable = false;
    bool isDirect = false;  // reached without a gateway
    bool connectionRequired = false;
    bool connectionOnTraffic = false;
    bool connectionOnDemand = false;
    bool interventionRequired = false;
    bool isLocalAddress = false;  // an address of this machine

    bool operator==(const Flags&) const = default;
};

struct Target {
    enum class Kind { Internet, HostName, Address, LinkLocal };

    Kind kind = Kind::Internet;
    Family family = Family::IPv4;  // for Internet
    std::string hostName;          // for HostName
    IpAddress address;             // for Address; 169.254.0.0 for LinkLocal

    static Target internet(Family family);
    static Target forHostName(std::string name);
    static Target forAddress(IpAddress address);
    static Target linkLocal();
};

// Host names are not resolved (that would block and may send traffic): "localhost" and
// address literals are judged as addresses, any other name is reachable when the internet
// connection of either family is.
Flags flagsFor(const Target& target, const NetworkSnapshot& snapshot);

}  // namespace qan::reachability
