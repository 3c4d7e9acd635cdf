#pragma once
// The builders with which the service makes the messages it sends itself.
//
//   auto reply = QANMessageUtils::generateMessageInfo("response", "getLinkPackageList",
//                                                     "appstore", "0", info, requestId);
//   if (auto bytes = QANMessageUtils::generateData(reply)) center.forwardMessageTo(...);

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace servalo::handler {

class QANMessageUtils {
  public:
    // "type", "to", "action" and "from" = "service"; "request_id", "info" and "error_code"
    // only when given.
    static nlohmann::json generateMessageInfo(const std::string& type, const std::string& action,
                                              const std::string& to,
                                              const std::optional<std::string>& code,
                                              const std::optional<nlohmann::json>& info,
                                              const std::optional<nlohmann::json>& requestId);
    // An event: neither code nor request id.
    static nlohmann::json generateEventMessage(const std::string& action, const std::string& to,
                                               const std::optional<nlohmann::json>& info);
    // Compact JSON text; nothing when the dictionary cannot be written (e.g. invalid UTF-8).
    static std::optional<std::string> generateData(const nlohmann::json& message);
};

}  // namespace servalo::handler
