#pragma once
// One way of carrying a request to a responder and its answer back, measured by the routing
// benchmark. Each client of a run gets its own connection; one connection is used by one
// thread only.

#include <memory>
#include <string>

namespace routing_bench {

class PeerClient {
  public:
    virtual ~PeerClient() = default;
    // One request and its answer; false when the round trip failed.
    virtual bool roundTrip() = 0;
};

class Peer {
  public:
    virtual ~Peer() = default;
    virtual std::string name() const = 0;
    // Empty when the peer could not be set up (error() says why).
    virtual std::unique_ptr<PeerClient> connect(int clientIndex) = 0;
    virtual std::string error() const = 0;
};

// The request body every peer carries: an IPC record of typical size.
std::string requestBody(const std::string& from, const std::string& requestId);

}  // namespace routing_bench
