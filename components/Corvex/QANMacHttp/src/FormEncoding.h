#pragma once
// Form encoding of a parameter dictionary ("a=1&b=x%20y"), for query strings and form bodies.
// Keys are sorted; a nested dictionary becomes "key[sub]=v", an array "key[]=v"; null values
// become a bare key.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qanmac_http {

// None when the parameters are not a dictionary.
std::optional<std::string> formEncode(const nlohmann::json& parameters);

std::string percentEncode(const std::string& text);

}  // namespace qanmac_http
