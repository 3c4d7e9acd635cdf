#pragma once
// Property-list files (XML or binary) read as JSON values.

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

namespace kestrom::detail {

// The top-level dictionary, or std::nullopt when the file cannot be read or parsed or its top
// level is not a dictionary. Integers become numbers, dates ISO 8601 text, data the bytes as
// an array of numbers.
std::optional<nlohmann::json> readPlistDictionary(const std::filesystem::path& file);

}  // namespace kestrom::detail
