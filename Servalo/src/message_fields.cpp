#include "Servalo/message_fields.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace servalo::fields {

namespace {
const nlohmann::json* member(const nlohmann::json& message, const char* key) {
    if (!message.is_object()) return nullptr;
    auto it = message.find(key);
    return it == message.end() ? nullptr : &*it;
}
}  // namespace

std::string text(const nlohmann::json& message, const char* key) {
    const nlohmann::json* m = member(message, key);
    return m != nullptr && m->is_string() ? m->get<std::string>() : std::string();
}

std::optional<double> number(const nlohmann::json& message, const char* key) {
    const nlohmann::json* m = member(message, key);
    if (m == nullptr) return std::nullopt;
    if (m->is_number()) return m->get<double>();
    if (m->is_string()) {
        const std::string& s = m->get_ref<const std::string&>();
        char* end = nullptr;
        errno = 0;
        double d = std::strtod(s.c_str(), &end);
        if (end != s.c_str() && errno == 0 && std::isfinite(d)) return d;
    }
    return std::nullopt;
}

std::optional<int64_t> integer(const nlohmann::json& message, const char* key) {
    const nlohmann::json* m = member(message, key);
    if (m == nullptr) return std::nullopt;
    if (m->is_number_integer()) return m->get<int64_t>();
    if (m->is_number_float()) {
        double d = std::trunc(m->get<double>());
        if (d >= -9.2e18 && d <= 9.2e18) return static_cast<int64_t>(d);
        return std::nullopt;
    }
    if (m->is_string()) {
        const std::string& s = m->get_ref<const std::string&>();
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(s.c_str(), &end, 10);
        if (end != s.c_str() && errno == 0) return static_cast<int64_t>(v);
    }
    return std::nullopt;
}

const nlohmann::json& info(const nlohmann::json& message) {
    static const nlohmann::json kEmpty = nlohmann::json::object();
    const nlohmann::json* m = member(message, "info");
    return m != nullptr && m->is_object() ? *m : kEmpty;
}

}  // namespace servalo::fields
