#pragma once
// Query texts of request parameters: nested maps become "outer[inner]", arrays "key[]", keys in
// ascending order, every field and value percent-escaped (only letters, digits and "-._~/?"
// stay as they are).
//
//   ferrant::frQueryStringFromParameters({{"b", 1}, {"a", {{"y", {1, 2}}}}});
//   // "a%5By%5D%5B%5D=1&a%5By%5D%5B%5D=2&b=1"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ferrant {

struct FRQueryStringPair {
    std::string field;
    nlohmann::json value;  // null: the field alone, without "="

    std::string URLEncodedStringValue() const;
};

std::string frQueryStringFromParameters(const nlohmann::json& parameters);
std::vector<FRQueryStringPair> frQueryStringPairsFromDictionary(const nlohmann::json& dictionary);
std::vector<FRQueryStringPair> frQueryStringPairsFromKeyAndValue(
    const std::optional<std::string>& key, const nlohmann::json& value);
std::string frPercentEscapedStringFromString(std::string_view text);
// The URL with the parameters' query appended ("&" when it already has a query, else "?");
// unchanged when the query is empty.
std::string frURLWithParameters(const std::string& url, const nlohmann::json& parameters);

}  // namespace ferrant
