#include "fake_ports.h"

namespace servalo::engine::testing {

FakeCenter::FakeCenter() {
    for (const char* role : {"engine", "wine", "appstore"}) {
        auto queue = std::make_unique<QANMsgQueue>(
            role, 0, context, [] { return 1000.0; }, /*startTimer=*/false);
        queue->setMessageHandler(
            [this](const nlohmann::json& m, std::string_view) { delivered.push_back(m); });
        queue->setErrorHandler(
            [this, name = std::string(role)](const nlohmann::json& m, const QANError& e) {
                std::lock_guard lock(mutex);
                failed[name][m.value("request_id", std::string())] = e.code;
            });
        queues[role] = std::move(queue);
    }
}

FakeCenter::~FakeCenter() {
    context.sync([] {});
    queues.clear();
}

EnginePorts FakeCenter::ports() {
    EnginePorts p;
    p.queueFor = [this](const std::string& role) -> QANMsgQueue& {
        return *queues.at(role == "wine" ? "wine" : role == "appstore" ? "appstore" : "engine");
    };
    p.isConnected = [this](const std::string& role) { return connected.contains(role); };
    auto record = [this](const char* port) {
        return [this, port](const nlohmann::json& m, std::string_view) {
            std::lock_guard lock(mutex);
            sent.push_back({port, m.value("to", std::string()), m});
        };
    };
    p.toStore = record("store");
    p.toStoreWhenConnected = record("storeWhenConnected");
    p.broadcast = record("broadcast");
    p.forwardTo = [this](const std::string& role, std::string_view bytes) {
        std::lock_guard lock(mutex);
        sent.push_back({"forward", role, nlohmann::json::parse(bytes)});
    };
    p.setPublicBool = [this](const std::string& key, bool value) { publicBools[key] = value; };
    return p;
}

std::vector<Sent> FakeCenter::sentWithAction(const std::string& action) const {
    std::lock_guard lock(mutex);
    std::vector<Sent> out;
    for (const Sent& s : sent) {
        if (s.message.value("action", std::string()) == action) out.push_back(s);
    }
    return out;
}

std::map<std::string, int64_t> FakeCenter::failures(const std::string& role) const {
    std::lock_guard lock(mutex);
    auto it = failed.find(role);
    return it == failed.end() ? std::map<std::string, int64_t>{} : it->second;
}

nlohmann::json startApp(const std::string& from, const std::string& to, std::optional<int64_t> pid,
                        const std::string& id) {
    nlohmann::json m = {{"type", "request"}, {"action", "startApp"}, {"from", from},
                        {"to", to},          {"request_id", id},     {"timeout_ms", 30000}};
    if (pid) m["pid"] = *pid;
    return m;
}

}  // namespace servalo::engine::testing
