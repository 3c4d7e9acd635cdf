#include "qan_engine/engine_messages.h"

namespace qan_engine {

namespace {
constexpr const char* kHeartbeatCheckSeconds = "5";
constexpr const char* kHeartbeatTimeoutSeconds = "75";
constexpr const char* kVersionCode = "1";
}  // namespace

QANSocketMsgData eventTo(const std::string& action, const std::string& to,
                         std::optional<Info> info) {
    QANSocketMsgData message;
    message.action = action;
    message.to = to;
    message.info = std::move(info);
    return message;
}

QANSocketMsgData answer(const std::string& action, std::optional<Info> info) {
    QANSocketMsgData message;
    message.action = action;
    message.info = std::move(info);
    return message;
}

QANSocketMsgData errorAnswer(const std::string& action, int64_t code, const std::string& text) {
    QANSocketMsgData message = answer(action, Info{{"error", text}});
    message.error_code = code;
    return message;
}

QANSocketMsgData readyBroadcast(Role role, const std::string& reportUUID) {
    Info info{{"engine_type", std::string(roleName(role))}};
    if (role == Role::Engine) {
        info["versionCode"] = kVersionCode;
        info["emuVersionCode"] = kVersionCode;
        info["minVmsDtaSupportEngineVersionCode"] = kVersionCode;
        if (!reportUUID.empty()) info["reportUUID"] = reportUUID;
    }
    return eventTo("engineIsReady", "boastcast", std::move(info));
}

QANSocketMsgData heartbeat() {
    return eventTo("engineHeartBeat", "service",
                   Info{{"heartbeatcheckinterval", kHeartbeatCheckSeconds},
                        {"heartbeattimeoutinterval", kHeartbeatTimeoutSeconds}});
}

std::string infoValue(const QANSocketMsgData& message, const std::string& key) {
    if (!message.info) return {};
    auto found = message.info->find(key);
    return found == message.info->end() ? std::string() : found->second;
}

}  // namespace qan_engine
