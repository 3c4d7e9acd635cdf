#include "Servalo/Handler/QANMessageUtils.h"

namespace servalo::handler {

nlohmann::json QANMessageUtils::generateMessageInfo(
    const std::string& type, const std::string& action, const std::string& to,
    const std::optional<std::string>& code, const std::optional<nlohmann::json>& info,
    const std::optional<nlohmann::json>& requestId) {
    nlohmann::json message = {{"type", type}, {"to", to}, {"action", action}, {"from", "service"}};
    if (requestId) message["request_id"] = *requestId;
    if (info) message["info"] = *info;
    if (code) message["error_code"] = *code;
    return message;
}

nlohmann::json QANMessageUtils::generateEventMessage(const std::string& action,
                                                     const std::string& to,
                                                     const std::optional<nlohmann::json>& info) {
    return generateMessageInfo("event", action, to, std::nullopt, info, std::nullopt);
}

std::optional<std::string> QANMessageUtils::generateData(const nlohmann::json& message) {
    try {
        return message.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace servalo::handler
