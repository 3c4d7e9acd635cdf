#include "SentuTokenExchange.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qan::sentu {
namespace {

int64_t integerValue(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return -1;
        }
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e18) {
            return static_cast<int64_t>(d);
        }
        return -1;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        int64_t parsed = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return parsed;
    }
    return -1;
}

std::string stringValue(const nlohmann::json& response, const char* key) {
    auto it = response.find(key);
    return it != response.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

nlohmann::json tokenExchangeBody(const std::string& token) {
    return {{"platform", 1}, {"token", token}, {"use_q16", false}};
}

std::string maskedToken(const std::string& token) { return token.empty() ? "<empty>" : "<masked>"; }

bool acceptableIdentifier(const std::string& id) {
    if (id.empty() || id.size() > 128) return false;
    for (unsigned char c : id) {
        if (c < 0x21 || c > 0x7e) return false;
    }
    return true;
}

TokenExchangeAnswer readTokenExchangeAnswer(const nlohmann::json& response) {
    TokenExchangeAnswer answer;
    if (!response.is_object()) return answer;
    if (auto it = response.find("code"); it != response.end()) answer.code = integerValue(*it);
    answer.q16 = stringValue(response, "q16");
    answer.q36 = stringValue(response, "q36");
    for (const std::string* id : {&answer.q16, &answer.q36}) {
        if (!id->empty() && !acceptableIdentifier(*id)) answer.malformed = true;
    }
    return answer;
}

}  // namespace qan::sentu
