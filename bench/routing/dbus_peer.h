#pragma once
// The D-Bus path: a method call from a client connection through a private dbus-daemon to a
// responder connection (sd-bus) and its reply back: two hops through a broker, like the
// routed path.

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "peer.h"
#include "qan/process/pid_guard.h"

namespace routing_bench {

class DbusPeer final : public Peer {
  public:
    explicit DbusPeer(const std::filesystem::path& folder);
    ~DbusPeer() override;
    std::string name() const override { return "D-Bus method call (dbus-daemon)"; }
    std::unique_ptr<PeerClient> connect(int clientIndex) override;
    std::string error() const override { return error_; }

  private:
    void serve();

    std::string address_;
    std::string error_;
    qan::process::PidGuard daemon_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> serving_{false};
    std::string serveError_;  // written by the responder before it gives up
    std::thread responder_;
};

}  // namespace routing_bench
