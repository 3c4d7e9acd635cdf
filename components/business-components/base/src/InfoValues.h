#pragma once
// Values picked out of Info.plist and versions.json dictionaries.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kestrom::detail {

// A text member; std::nullopt when missing or not text.
std::optional<std::string> textValue(const std::optional<nlohmann::json>& dictionary,
                                     const std::string& key);

// A number member (or decimal text), clamped to 32 bits; std::nullopt when missing.
std::optional<int32_t> int32Value(const std::optional<nlohmann::json>& dictionary,
                                  const std::string& key);

// The leading decimal integer of a text ("12abc" -> 12), 0 when there is none; clamped.
int64_t integerValueOfText(const std::string& text);

// "<first>.<second>", or std::nullopt when either is missing.
std::optional<std::string> dottedVersion(const std::optional<std::string>& first,
                                         const std::optional<std::string>& second);

}  // namespace kestrom::detail
