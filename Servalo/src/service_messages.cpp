#include "Servalo/service_messages.h"

#include "Servalo/ServaloLog.h"
#include "Servalo/message_fields.h"

namespace servalo::messages {

nlohmann::json appConnected(const std::string& role) {
    return {{"type", "event"},
            {"action", "appConnected"},
            {"from", kService},
            {"to", kBroadcast},
            {"info", {{"name", role}}}};
}

nlohmann::json disconnect(const std::string& role, int64_t excludePid) {
    nlohmann::json message = {{"type", "event"}, {"action", "disconnect"}, {"to", kBroadcast}};
    if (!role.empty()) message["from"] = role;
    if (excludePid > 0) message["info"] = {{"exclude_pid", std::to_string(excludePid)}};
    return message;
}

nlohmann::json errorResponse(const nlohmann::json& request, int64_t code) {
    nlohmann::json response = request;
    response["type"] = "response";
    response["from"] = kService;
    response["action"] = fields::text(request, "action") + "Response";
    response["to"] = fields::text(request, "from");
    response["error_code"] = std::to_string(code);
    return response;
}

std::optional<std::string> serialise(const nlohmann::json& message) {
    try {
        return message.dump();
    } catch (const nlohmann::json::exception& e) {
        SERVALO_LOG(LogLevel::Error, "JSONObjectWithData:%s", e.what());
        return std::nullopt;
    }
}

nlohmann::json serviceEventToStore(const std::string& action) {
    return {{"type", "event"}, {"action", action}, {"from", kService}, {"to", kStore}};
}

}  // namespace servalo::messages
