#pragma once
// The records the service builds itself, as message dictionaries.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace servalo::messages {

inline constexpr const char* kService = "service";
inline constexpr const char* kBroadcast = "boastcast";
inline constexpr const char* kStore = "appstore";
inline constexpr const char* kEngine = "engine";
inline constexpr const char* kWine = "wine";

// "appConnected" from the service to everybody, naming the role that registered.
nlohmann::json appConnected(const std::string& role);
// "disconnect" from the role that left (no "from" for one that never registered);
// "exclude_pid" only when greater than 0.
nlohmann::json disconnect(const std::string& role, int64_t excludePid);
// The answer to a request that could not be delivered: the request with type "response",
// from the service, to its sender, action + "Response" and the code as decimal text.
nlohmann::json errorResponse(const nlohmann::json& request, int64_t code);
// The compact JSON text of a message; empty (and logged) when it cannot be written.
std::optional<std::string> serialise(const nlohmann::json& message);
// An event from the service to the store without info.
nlohmann::json serviceEventToStore(const std::string& action);

}  // namespace servalo::messages
