#include "QANMacLogin/QANLoginInfo.h"

#include <initializer_list>

namespace {

using nlohmann::json;

// Reads one field into `out` when present and not null; false when it has the wrong type.
bool read(const json& object, const char* key, std::string& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool read(const json& object, const char* key, std::optional<std::string>& out) {
    std::string value;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!read(object, key, value)) return false;
    out = std::move(value);
    return true;
}

bool read(const json& object, const char* key, double& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_number()) return false;
    out = it->get<double>();
    return true;
}

bool read(const json& object, const char* key, std::optional<std::vector<std::string>>& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_array()) return false;
    std::vector<std::string> values;
    for (const auto& item : *it) {
        if (!item.is_string()) return false;
        values.push_back(item.get<std::string>());
    }
    out = std::move(values);
    return true;
}

template <class T>
void write(json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

template <class T>
void write(json& object, const char* key, const T& value) {
    object[key] = value;
}

constexpr std::initializer_list<const char*> kTokenFields = {
    "accessToken", "refreshToken", "nvappAccessToken", "nvappRefreshToken"};

}  // namespace

bool QANLoginInfo::checkLoginInfo() const {
    return (isKCLogin() || isNVLogin()) && !openId.empty() && !accessToken.empty() &&
           !refreshToken.empty();
}

// One list of fields serves both directions, so they cannot drift apart.
// clang-format off
#define QAN_LOGIN_INFO_FIELDS(X)                                                     \
    X(appId) X(openId) X(accessToken) X(refreshToken) X(loginType) X(scope)           \
    X(nickName) X(headImg) X(expireTime) X(nvappLoginType) X(nvappOpenId)             \
    X(nvappAccessToken) X(nvappScope) X(nvappRefreshToken) X(nvappExpireTime)
// clang-format on

std::optional<QANLoginInfo> QANLoginInfo::fromJson(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    QANLoginInfo info;
    bool ok = true;
#define QAN_READ_FIELD(name) ok = read(object, #name, info.name) && ok;
    QAN_LOGIN_INFO_FIELDS(QAN_READ_FIELD)
#undef QAN_READ_FIELD
    if (!ok) return std::nullopt;
    return info;
}

nlohmann::json QANLoginInfo::toJson() const {
    json object = json::object();
#define QAN_WRITE_FIELD(name) write(object, #name, name);
    QAN_LOGIN_INFO_FIELDS(QAN_WRITE_FIELD)
#undef QAN_WRITE_FIELD
    return object;
}

nlohmann::json withoutTokens(const nlohmann::json& record) {
    if (!record.is_object()) return record;
    json copy = record;
    for (const char* field : kTokenFields) copy.erase(field);
    return copy;
}
