#pragma once
// What the service's message handler and update manager ask of the message centre, so they
// can be driven without sockets. `CenterAdapter` gives the real centre this shape.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Servalo/QANMessageCenter.h"

namespace servalo::handler {

class ServiceCenter {
  public:
    virtual ~ServiceCenter() = default;
    virtual bool isProcessRegister(const std::string& role) const = 0;
    virtual std::vector<std::string> getPackageList() const = 0;
    virtual std::size_t getPendingRequestCountForEngine(const std::string& role) const = 0;
    virtual std::optional<ConnectionInfo> clientConnFromProcess(const std::string& role) const = 0;
    virtual void forwardMessageTo(const std::string& role, std::string_view data) = 0;
    virtual void handleToEngineEvent(const nlohmann::json& message, std::string_view data) = 0;
    virtual void handleToWineEvent(const nlohmann::json& message, std::string_view data) = 0;
};

class CenterAdapter final : public ServiceCenter {
  public:
    explicit CenterAdapter(QANMessageCenter& center) : center_(center) {}
    bool isProcessRegister(const std::string& role) const override;
    std::vector<std::string> getPackageList() const override;
    std::size_t getPendingRequestCountForEngine(const std::string& role) const override;
    std::optional<ConnectionInfo> clientConnFromProcess(const std::string& role) const override;
    void forwardMessageTo(const std::string& role, std::string_view data) override;
    void handleToEngineEvent(const nlohmann::json& message, std::string_view data) override;
    void handleToWineEvent(const nlohmann::json& message, std::string_view data) override;

  private:
    QANMessageCenter& center_;
};

}  // namespace servalo::handler
