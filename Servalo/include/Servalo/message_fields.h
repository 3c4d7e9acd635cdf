#pragma once
// Tolerant reads of the members of a decoded IPC message.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace servalo::fields {

// The member as text; empty when absent or not text.
std::string text(const nlohmann::json& message, const char* key);
// A JSON number, or text holding a decimal number.
std::optional<double> number(const nlohmann::json& message, const char* key);
// A JSON integer (a float truncated), or text that starts with a decimal integer.
std::optional<int64_t> integer(const nlohmann::json& message, const char* key);
// The message's "info" object, or an empty object.
const nlohmann::json& info(const nlohmann::json& message);

}  // namespace servalo::fields
