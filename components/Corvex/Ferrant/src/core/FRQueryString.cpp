#include "Ferrant/core/FRQueryString.h"

#include <cctype>
#include <cstdio>

namespace ferrant {

namespace {

// The text a value stands for in a query: texts as they are, flags as 1 or 0, numbers in
// their shortest decimal form.
std::string descriptionOf(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    return value.dump();
}

bool allowed(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == '?';
}

}  // namespace

std::string FRQueryStringPair::URLEncodedStringValue() const {
    if (value.is_null()) {
        return frPercentEscapedStringFromString(field);
    }
    return frPercentEscapedStringFromString(field) + "=" +
           frPercentEscapedStringFromString(descriptionOf(value));
}

std::string frQueryStringFromParameters(const nlohmann::json& parameters) {
    std::string query;
    for (const auto& pair : frQueryStringPairsFromDictionary(parameters)) {
        if (!query.empty()) query += '&';
        query += pair.URLEncodedStringValue();
    }
    return query;
}

std::vector<FRQueryStringPair> frQueryStringPairsFromDictionary(const nlohmann::json& dictionary) {
    return frQueryStringPairsFromKeyAndValue(std::nullopt, dictionary);
}

std::vector<FRQueryStringPair> frQueryStringPairsFromKeyAndValue(
    const std::optional<std::string>& key, const nlohmann::json& value) {
    std::vector<FRQueryStringPair> pairs;
    const auto append = [&pairs](std::vector<FRQueryStringPair> more) {
        pairs.insert(pairs.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    };
    if (value.is_object()) {
        // nlohmann's objects iterate their keys in ascending byte order.
        for (const auto& [name, nested] : value.items()) {
            append(frQueryStringPairsFromKeyAndValue(key ? *key + "[" + name + "]" : name, nested));
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            append(frQueryStringPairsFromKeyAndValue(key.value_or("") + "[]", element));
        }
    } else if (key) {
        pairs.push_back(FRQueryStringPair{*key, value});
    }
    return pairs;
}

std::string frPercentEscapedStringFromString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (allowed(c)) {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::string frURLWithParameters(const std::string& url, const nlohmann::json& parameters) {
    const std::string query = frQueryStringFromParameters(parameters);
    if (query.empty()) {
        return url;
    }
    return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}

}  // namespace ferrant
