#include "KestromEnv/QANNumber.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::optional<QANNumber> QANNumber::fromJSON(const nlohmann::json& value) {
    if (value.is_boolean()) return QANNumber(value.get<bool>());
    if (value.is_number_integer()) return QANNumber(value.get<int64_t>());
    if (value.is_number_unsigned()) return QANNumber(static_cast<double>(value.get<uint64_t>()));
    if (value.is_number_float()) return QANNumber(value.get<double>());
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    char* end = nullptr;
    long long whole = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() + text.size()) return QANNumber(static_cast<int64_t>(whole));
    double real = std::strtod(text.c_str(), &end);
    if (end == text.c_str() + text.size() && std::isfinite(real)) return QANNumber(real);
    return std::nullopt;
}

int64_t QANNumber::integerValue() const {
    if (value_.is_boolean()) return value_.get<bool>() ? 1 : 0;
    if (value_.is_number_integer()) return value_.get<int64_t>();
    double real = value_.get<double>();
    if (!std::isfinite(real)) return 0;
    return static_cast<int64_t>(real);
}

double QANNumber::doubleValue() const {
    if (value_.is_boolean()) return value_.get<bool>() ? 1 : 0;
    return value_.get<double>();
}

std::string QANNumber::description() const { return describeJSONValue(value_); }

bool QANNumber::operator==(const QANNumber& other) const {
    if (value_.is_number_float() || other.value_.is_number_float()) {
        return doubleValue() == other.doubleValue();
    }
    return integerValue() == other.integerValue();
}

std::string describeJSONValue(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number_float()) {
        char text[64];
        std::snprintf(text, sizeof text, "%.15g", value.get<double>());
        return text;
    }
    if (value.is_null()) return "(null)";
    return value.dump();
}
