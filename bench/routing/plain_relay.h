#pragma once
// The plain two-hop path: client -> relay -> echo responder and back, every hop a framed Unix
// socket, the relay and the responder each one epoll thread that moves whole frames without
// looking into them. What the routed path costs beyond this is the service's own work.

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "peer.h"

namespace routing_bench {

class PlainRelay final : public Peer {
  public:
    explicit PlainRelay(const std::filesystem::path& folder);
    ~PlainRelay() override;
    std::string name() const override { return "plain two-hop framed relay"; }
    std::unique_ptr<PeerClient> connect(int clientIndex) override;
    std::string error() const override { return error_; }

  private:
    std::string relayPath_;
    std::string echoPath_;
    std::string error_;
    int stopFd_ = -1;  // an eventfd both loops watch
    std::thread echo_;
    std::thread relay_;
};

}  // namespace routing_bench
