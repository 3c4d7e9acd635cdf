#include "fake_center.h"

namespace servalo::handler::testing {

void FakeCenter::connect(const std::string& role, int fd, pid_t pid) {
    std::lock_guard lock(lock_);
    connections_[role] = ConnectionInfo{role, pid, fd, 0};
}

void FakeCenter::disconnect(const std::string& role) {
    std::lock_guard lock(lock_);
    connections_.erase(role);
}

void FakeCenter::setPending(const std::string& queueRole, std::size_t count) {
    std::lock_guard lock(lock_);
    pending_[queueRole] = count;
}

std::vector<Sent> FakeCenter::sent() const {
    std::lock_guard lock(lock_);
    return sent_;
}

bool FakeCenter::isProcessRegister(const std::string& role) const {
    std::lock_guard lock(lock_);
    return connections_.count(role) != 0;
}

std::vector<std::string> FakeCenter::getPackageList() const {
    std::lock_guard lock(lock_);
    std::vector<std::string> roles;
    for (const auto& [role, conn] : connections_) {
        if (QANMessageCenter::isShortCutType(role)) roles.push_back(role);
    }
    return roles;
}

std::size_t FakeCenter::getPendingRequestCountForEngine(const std::string& role) const {
    std::lock_guard lock(lock_);
    auto it = pending_.find(role == "wine" ? "wine" : "engine");
    return it == pending_.end() ? 0 : it->second;
}

std::optional<ConnectionInfo> FakeCenter::clientConnFromProcess(const std::string& role) const {
    std::lock_guard lock(lock_);
    auto it = connections_.find(role);
    if (it == connections_.end()) return std::nullopt;
    return it->second;
}

void FakeCenter::forwardMessageTo(const std::string& role, std::string_view data) {
    std::lock_guard lock(lock_);
    if (connections_.count(role) == 0) return;  // as the centre: dropped when absent
    sent_.push_back({"forward", role, nlohmann::json::parse(data)});
}

void FakeCenter::handleToEngineEvent(const nlohmann::json& message, std::string_view) {
    std::lock_guard lock(lock_);
    sent_.push_back({"engine", "engine", message});
}

void FakeCenter::handleToWineEvent(const nlohmann::json& message, std::string_view) {
    std::lock_guard lock(lock_);
    sent_.push_back({"wine", "wine", message});
}

}  // namespace servalo::handler::testing
