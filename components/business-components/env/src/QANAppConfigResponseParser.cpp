#include "KestromEnv/QANAppConfigResponseParser.h"

#include <cstdio>

QANAppConfigResponseParser::QANAppConfigResponseParser(const nlohmann::json& response) {
    if (!response.is_object()) return;
    if (auto code = response.find("ret_code"); code != response.end() && code->is_number()) {
        retCode_ = code->get<int64_t>();
    }
    if (auto msg = response.find("ret_msg"); msg != response.end() && msg->is_string()) {
        retMsg_ = msg->get<std::string>();
    }
    auto config = response.find("config");
    if (config == response.end() || !config->is_object()) return;
    if (auto app = config->find("app_id"); app != config->end() && app->is_string()) {
        appID_ = app->get<std::string>();
    }
    auto items = config->find("items");
    if (items == config->end() || !items->is_array() || items->empty()) return;
    for (const auto& item : *items) {
        if (!item.is_object()) continue;
        auto group = item.find("group");
        if (group == item.end() || !group->is_string()) continue;
        items_[group->get<std::string>()] = item;
    }
}

nlohmann::json QANAppConfigResponseParser::allKeyValuePairsForPackage(
    const std::string& packageName) const {
    auto item = items_.find(packageName);
    if (item == items_.end()) return nlohmann::json::array();
    auto pairs = item->second.find("key_values");
    if (pairs == item->second.end() || !pairs->is_array()) return nlohmann::json::array();
    return *pairs;
}

std::optional<nlohmann::json> QANAppConfigResponseParser::dictionaryValueForKey(
    const std::string& key, const std::string& packageName) const {
    if (key.empty()) return std::nullopt;
    for (const auto& pair : allKeyValuePairsForPackage(packageName)) {
        if (!pair.is_object()) continue;
        auto found = pair.find("key");
        if (found == pair.end() || !found->is_string() || found->get<std::string>() != key) {
            continue;
        }
        auto value = pair.find("value");
        if (value == pair.end() || !value->is_string()) return std::nullopt;
        return parseJsonString(value->get<std::string>());
    }
    return std::nullopt;
}

std::optional<nlohmann::json> QANAppConfigResponseParser::configFileForPackage(
    const std::string& packageName) const {
    return dictionaryValueForKey("configfile", packageName);
}

std::optional<nlohmann::json> QANAppConfigResponseParser::appConfigJSONForPackage(
    const std::string& packageName) const {
    return dictionaryValueForKey("appconfigjson", packageName);
}

std::optional<nlohmann::json> QANAppConfigResponseParser::parseJsonString(
    const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto value = nlohmann::json::parse(*text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        std::fprintf(stderr, "json字符串转换字典失败：%s\n",
                     value.is_discarded() ? "not JSON" : "not an object");
        return std::nullopt;
    }
    return value;
}

std::optional<nlohmann::json> QANAppConfigResponseParser::parseArrayString(
    const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto value = nlohmann::json::parse(*text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}
