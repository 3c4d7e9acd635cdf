#include "Ferrant/FRConfigInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

bool FRConfigInfo::boolValue() const {
    const std::string text = lowered(configValue);
    if (text == "true" || text == "yes") {
        return true;
    }
    if (text == "false" || text == "no") {
        return false;
    }
    return std::strtod(configValue.c_str(), nullptr) != 0.0;
}

nlohmann::json FRConfigInfo::toJson() const {
    return nlohmann::json{{"value", configValue}, {"switch", switchValue}};
}

std::optional<FRConfigInfo> FRConfigInfo::fromJson(const std::string& key,
                                                   const nlohmann::json& j) {
    if (key.empty() || !j.is_object()) {
        return std::nullopt;
    }
    FRConfigInfo info;
    info.key = key;
    auto value = j.find("value");
    if (value != j.end()) {
        if (value->is_string()) {
            info.configValue = value->get<std::string>();
        } else if (!value->is_null()) {
            // Structured values are kept as their JSON text, as typed reads parse them.
            info.configValue = value->dump();
        }
    }
    auto sw = j.find("switch");
    if (sw != j.end()) {
        if (!sw->is_number_integer()) {
            return std::nullopt;
        }
        info.switchValue = sw->get<int64_t>();
    }
    return info;
}
