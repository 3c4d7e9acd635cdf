#include "QANLongLink/LongLinkMessages.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

std::optional<std::string> readString(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer() || it->is_number_unsigned() || it->is_number_float())
        return it->dump();
    if (it->is_boolean()) return it->get<bool>() ? "1" : "0";
    return std::nullopt;
}

std::optional<int64_t> fromDouble(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    if (value >= 9.2233720368547758e18 || value < -9.2233720368547758e18) return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<int64_t> readInt(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_unsigned()) {
        const uint64_t value = it->get<uint64_t>();
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(value);
    }
    if (it->is_number_float()) return fromDouble(it->get<double>());
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_string()) {
        const std::string& text = it->get_ref<const std::string&>();
        int64_t whole = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (ec == std::errc() && end == text.data() + text.size()) return whole;
        double real = 0;
        auto [realEnd, realEc] = std::from_chars(text.data(), text.data() + text.size(), real);
        if (realEc == std::errc() && realEnd == text.data() + text.size()) return fromDouble(real);
    }
    return std::nullopt;
}

// A JSON object of the entries that have a value.
nlohmann::json objectOf(
    std::initializer_list<std::pair<const char*, std::optional<nlohmann::json>>> entries) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : entries)
        if (value) object[key] = *value;
    return object;
}

template <class T>
std::optional<nlohmann::json> valueOf(const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return nlohmann::json(*value);
}

}  // namespace

nlohmann::json ClientEventInfo::toJson() const {
    return objectOf({{"event_type", valueOf(eventType)}, {"event_data", valueOf(eventData)}});
}

nlohmann::json Attr::toJson() const {
    return objectOf({{"installed_game_list", installedGameList},
                     {"running_game_list", runningGameList},
                     {"env_info", envInfo},
                     {"ext_info", extInfo},
                     {"client_event_info",
                      clientEventInfo ? std::optional(clientEventInfo->toJson()) : std::nullopt}});
}

nlohmann::json CallBackMsg::toJson() const {
    return objectOf({{"task_id", valueOf(taskId)},
                     {"business_id", valueOf(businessId)},
                     {"type", type},
                     {"content", valueOf(content)}});
}

nlohmann::json ClientReportMessage::toJson() const {
    return objectOf({{"guid", guid},
                     {"openId", valueOf(openId)},
                     {"type", type},
                     {"attr", attr ? std::optional(attr->toJson()) : std::nullopt},
                     {"callback", callback ? std::optional(callback->toJson()) : std::nullopt},
                     {"ip", valueOf(ip)}});
}

std::string ClientReportMessage::toJsonText() const {
    // Texts that are not UTF-8 (an environment value, a pushed content) are replaced rather
    // than making the whole message fail.
    return toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<TaskMessageReponseItem> TaskMessageReponseItem::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    TaskMessageReponseItem item;
    item.taskId = readString(json, "TaskId");
    item.businessId = readString(json, "BusinessId");
    item.type = readInt(json, "Type").value_or(0);
    item.content = readString(json, "Content");
    item.endTime = readInt(json, "EndTime").value_or(0);
    item.openId = readString(json, "OpenId");
    return item;
}

nlohmann::json TaskMessageReponseItem::toJson() const {
    return objectOf({{"TaskId", valueOf(taskId)},
                     {"BusinessId", valueOf(businessId)},
                     {"Type", type},
                     {"Content", valueOf(content)},
                     {"EndTime", endTime},
                     {"OpenId", valueOf(openId)}});
}

std::optional<WebSocketResponse> WebSocketResponse::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    WebSocketResponse response;
    response.ret = readInt(json, "Ret").value_or(0);
    response.msg = readString(json, "Msg");
    auto items = json.find("Items");
    if (items != json.end() && items->is_array())
        response.items.assign(items->begin(), items->end());
    return response;
}
