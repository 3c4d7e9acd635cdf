#pragma once
// Reading the optional texts and JSON texts that plain-function entries receive.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Null is none.
inline std::optional<std::string> qanTextOrNone(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// Null, or a text that does not parse, is none.
inline std::optional<nlohmann::json> qanJsonOrNone(const char* text) {
    if (!text) {
        return std::nullopt;
    }
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    return value.is_discarded() ? std::nullopt : std::optional<nlohmann::json>(std::move(value));
}
