#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qanmac_http {

// The compact JSON text of a value; none when it holds text that is not UTF-8.
std::optional<std::string> compactJson(const nlohmann::json& value);

// The same text with malformed bytes replaced, for signatures and log lines that must not fail.
std::string lenientJson(const nlohmann::json& value);

}  // namespace qanmac_http
