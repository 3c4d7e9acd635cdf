#include "QANMacHttp/QANMacHttpHeaders.h"

#include <algorithm>
#include <string_view>
#include <strings.h>

#include "JsonText.h"

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

QANMacHttpHeaders::QANMacHttpHeaders(std::initializer_list<Field> fields) {
    for (const auto& [name, value] : fields) {
        set(name, value);
    }
}

void QANMacHttpHeaders::set(const std::string& name, const std::string& value) {
    for (auto& field : fields_) {
        if (sameName(field.first, name)) {
            field.second = value;
            return;
        }
    }
    fields_.emplace_back(name, value);
}

void QANMacHttpHeaders::setIfAbsent(const std::string& name, const std::string& value) {
    if (!contains(name)) {
        fields_.emplace_back(name, value);
    }
}

void QANMacHttpHeaders::remove(const std::string& name) {
    std::erase_if(fields_, [&name](const Field& field) { return sameName(field.first, name); });
}

std::optional<std::string> QANMacHttpHeaders::get(const std::string& name) const {
    for (const auto& field : fields_) {
        if (sameName(field.first, name)) {
            return field.second;
        }
    }
    return std::nullopt;
}

void QANMacHttpHeaders::addAll(const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return;
    }
    for (const auto& [name, value] : dictionary.items()) {
        if (value.is_null()) {
            continue;
        }
        set(name, value.is_string() ? value.get<std::string>() : qanmac_http::lenientJson(value));
    }
}

std::string QANMacHttpHeaders::describe(const std::vector<std::string>& hidden) const {
    std::string text = "{";
    for (const auto& [name, value] : fields_) {
        if (text.size() > 1) {
            text += ", ";
        }
        const bool hide = std::any_of(hidden.begin(), hidden.end(),
                                      [&](const std::string& h) { return sameName(h, name); });
        text.append(name).append(": ").append(hide ? std::string_view("<hidden>") : value);
    }
    text += '}';
    return text;
}
