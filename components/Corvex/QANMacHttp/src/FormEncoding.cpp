#include "FormEncoding.h"

#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "JsonText.h"

namespace qanmac_http {

namespace {

void collect(const std::string& key, const nlohmann::json& value,
             std::vector<std::pair<std::string, std::optional<std::string>>>& pairs) {
    if (value.is_object()) {
        for (const auto& [name, inner] : value.items()) {  // nlohmann keeps keys sorted
            collect(key.empty() ? name : key + "[" + name + "]", inner, pairs);
        }
    } else if (value.is_array()) {
        for (const auto& inner : value) {
            collect(key + "[]", inner, pairs);
        }
    } else if (value.is_null()) {
        pairs.emplace_back(key, std::nullopt);
    } else {
        pairs.emplace_back(key, value.is_string() ? value.get<std::string>() : lenientJson(value));
    }
}

}  // namespace

std::string percentEncode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::optional<std::string> formEncode(const nlohmann::json& parameters) {
    if (!parameters.is_object()) {
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> pairs;
    collect("", parameters, pairs);
    std::string text;
    for (const auto& [key, value] : pairs) {
        if (!text.empty()) text += '&';
        text += percentEncode(key);
        if (value) text += "=" + percentEncode(*value);
    }
    return text;
}

}  // namespace qanmac_http
