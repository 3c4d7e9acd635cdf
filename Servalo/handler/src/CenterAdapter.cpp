#include "Servalo/Handler/ServiceCenter.h"

namespace servalo::handler {

bool CenterAdapter::isProcessRegister(const std::string& role) const {
    return center_.isProcessRegister(role);
}

std::vector<std::string> CenterAdapter::getPackageList() const { return center_.getPackageList(); }

std::size_t CenterAdapter::getPendingRequestCountForEngine(const std::string& role) const {
    return center_.getPendingRequestCountForEngine(role);
}

std::optional<ConnectionInfo> CenterAdapter::clientConnFromProcess(const std::string& role) const {
    return center_.clientConnFromProcess(role);
}

void CenterAdapter::forwardMessageTo(const std::string& role, std::string_view data) {
    center_.forwardMessageTo(role, data);
}

void CenterAdapter::handleToEngineEvent(const nlohmann::json& message, std::string_view data) {
    center_.handleToEngineEvent(message, data);
}

void CenterAdapter::handleToWineEvent(const nlohmann::json& message, std::string_view data) {
    center_.handleToWineEvent(message, data);
}

}  // namespace servalo::handler
