#pragma once
// The routed path: a client connection registered under a shortcut role sends "servicePing"
// to "engine"; the service queues and hands it to the engine, whose answer the service routes
// back by `to`. The service runs as a real process in a private HOME; the engine is either the
// stand-in engine program or, to show the service's own share, a responder thread of this
// process that answers every request at once on a raw connection.

#include <filesystem>
#include <string>
#include <thread>

#include "peer.h"
#include "qan/process/pid_guard.h"

namespace routing_bench {

class ServaloRoute final : public Peer {
  public:
    // `root` becomes HOME, TMPDIR and the XDG folders of this process and its children. An
    // empty `engineExe` stands the raw responder in for the engine.
    ServaloRoute(const std::string& servaloExe, const std::string& engineExe,
                 const std::filesystem::path& root);
    ~ServaloRoute() override;
    std::string name() const override { return name_; }
    std::unique_ptr<PeerClient> connect(int clientIndex) override;
    std::string error() const override { return error_; }

  private:
    void respond(int fd);

    std::string name_;
    std::string socket_;
    std::string error_;
    qan::process::PidGuard service_;
    qan::process::PidGuard engine_;
    int responderFd_ = -1;
    std::thread responder_;
};

}  // namespace routing_bench
