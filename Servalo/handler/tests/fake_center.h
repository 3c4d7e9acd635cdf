#pragma once
// A message centre without sockets: the connected roles are set by the test, and what the
// code under test sends is recorded.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Servalo/Handler/ServiceCenter.h"

namespace servalo::handler::testing {

struct Sent {
    std::string via;  // "forward", "engine" or "wine"
    std::string role;
    nlohmann::json message;
};

class FakeCenter final : public ServiceCenter {
  public:
    // A registered connection of the role; the newest one of a role wins.
    void connect(const std::string& role, int fd, pid_t pid);
    void disconnect(const std::string& role);
    void setPending(const std::string& queueRole, std::size_t count);
    std::vector<Sent> sent() const;

    bool isProcessRegister(const std::string& role) const override;
    std::vector<std::string> getPackageList() const override;
    std::size_t getPendingRequestCountForEngine(const std::string& role) const override;
    std::optional<ConnectionInfo> clientConnFromProcess(const std::string& role) const override;
    void forwardMessageTo(const std::string& role, std::string_view data) override;
    void handleToEngineEvent(const nlohmann::json& message, std::string_view data) override;
    void handleToWineEvent(const nlohmann::json& message, std::string_view data) override;

  private:
    mutable std::mutex lock_;
    std::map<std::string, ConnectionInfo> connections_;
    std::map<std::string, std::size_t> pending_;
    std::vector<Sent> sent_;
};

}  // namespace servalo::handler::testing
