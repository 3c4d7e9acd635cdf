#include "KestromBase/QANModelProperty.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace kestrom::detail {
namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The whole text as a number; leading or trailing junk makes it unreadable.
bool parseNumber(const std::string& text, long double& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    char* end = nullptr;
    long double value = std::strtold(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace

bool readText(const nlohmann::json& value, std::string& out) {
    if (value.is_string()) {
        out = value.get<std::string>();
        return true;
    }
    if (value.is_number()) {
        out = value.dump();
        return true;
    }
    return false;
}

bool readBool(const nlohmann::json& value, bool& out) {
    if (value.is_boolean()) {
        out = value.get<bool>();
        return true;
    }
    if (value.is_number()) {
        out = value.get<double>() != 0;
        return true;
    }
    if (value.is_string()) {
        const std::string text = lowered(value.get<std::string>());
        if (text == "true" || text == "yes" || text == "1") {
            out = true;
            return true;
        }
        if (text == "false" || text == "no" || text == "0") {
            out = false;
            return true;
        }
    }
    return false;
}

bool readDouble(const nlohmann::json& value, double& out) {
    if (value.is_number()) {
        out = value.get<double>();
        return true;
    }
    long double number = 0;
    if (value.is_string() && parseNumber(value.get<std::string>(), number)) {
        out = static_cast<double>(number);
        return true;
    }
    return false;
}

bool readInteger(const nlohmann::json& value, long double min, long double max, long double& out) {
    long double number = 0;
    if (value.is_number_integer()) {
        number = static_cast<long double>(value.get<int64_t>());
    } else if (value.is_number_unsigned()) {
        number = static_cast<long double>(value.get<uint64_t>());
    } else if (value.is_number_float()) {
        number = std::trunc(static_cast<long double>(value.get<double>()));
    } else if (value.is_boolean()) {
        number = value.get<bool>() ? 1 : 0;
    } else if (!value.is_string() || !parseNumber(value.get<std::string>(), number) ||
               number != std::trunc(number)) {
        return false;
    }
    if (!std::isfinite(number) || number < min || number > max) return false;
    out = number;
    return true;
}

}  // namespace kestrom::detail
