#pragma once
// The login record: what a login window hands over and what every program reads back.
//
//   auto info = QANLoginInfo::fromJson(nlohmann::json::parse(text));
//   if (info && info->checkLoginInfo()) sign(request, info->accessToken);
//
// Every field maps to the JSON key of the same name.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct QANLoginInfo {
    std::optional<std::string> appId;
    std::string openId;
    std::string accessToken;
    std::string refreshToken;
    std::string loginType;  // "KC" or "NV"
    std::optional<std::vector<std::string>> scope;
    std::string nickName;
    std::string headImg;
    double expireTime = 0;
    // The messenger app's own login: carried and persisted unchanged.
    std::string nvappLoginType;
    std::string nvappOpenId;
    std::string nvappAccessToken;
    std::optional<std::vector<std::string>> nvappScope;
    std::string nvappRefreshToken;
    double nvappExpireTime = 0;

    bool isKCLogin() const { return loginType == "KC"; }
    bool isNVLogin() const { return loginType == "NV"; }
    // A known login type and non-empty open id, access token and refresh token.
    bool checkLoginInfo() const;

    // std::nullopt when `json` is not an object or a present field has the wrong type. Keys
    // that are absent or null keep the new-record value.
    static std::optional<QANLoginInfo> fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;

    bool operator==(const QANLoginInfo&) const = default;
};

// A copy of a record's JSON without the token fields, for log lines.
nlohmann::json withoutTokens(const nlohmann::json& record);
