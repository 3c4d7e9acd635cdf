#include "InfoValues.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace kestrom::detail {

std::optional<std::string> textValue(const std::optional<nlohmann::json>& dictionary,
                                     const std::string& key) {
    if (!dictionary || !dictionary->is_object()) return std::nullopt;
    auto found = dictionary->find(key);
    if (found == dictionary->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

int64_t integerValueOfText(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long double value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long double>(std::numeric_limits<int64_t>::max())) break;
    }
    if (negative) value = -value;
    if (value >= static_cast<long double>(std::numeric_limits<int64_t>::max())) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= static_cast<long double>(std::numeric_limits<int64_t>::min())) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

std::optional<int32_t> int32Value(const std::optional<nlohmann::json>& dictionary,
                                  const std::string& key) {
    if (!dictionary || !dictionary->is_object()) return std::nullopt;
    auto found = dictionary->find(key);
    if (found == dictionary->end()) return std::nullopt;
    long double value = 0;
    if (found->is_number()) {
        value = std::trunc(found->get<long double>());
    } else if (found->is_string()) {
        value = static_cast<long double>(integerValueOfText(found->get<std::string>()));
    } else if (found->is_boolean()) {
        value = found->get<bool>() ? 1 : 0;
    } else {
        return std::nullopt;
    }
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

std::optional<std::string> dottedVersion(const std::optional<std::string>& first,
                                         const std::optional<std::string>& second) {
    if (!first || !second) return std::nullopt;
    return *first + "." + *second;
}

}  // namespace kestrom::detail
