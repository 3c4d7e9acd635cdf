#pragma once
// Reads the backend's answer to the per-app configuration request.
//
//   QANAppConfigResponseParser parser(response);
//   if (auto document = parser.appConfigJSONForPackage("com.example.game")) save(*document);
//
// Items are keyed by their "group" (the package name); a later item of the same group
// replaces an earlier one, and items that are not objects or lack a text "group" are skipped.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QANAppConfigResponseParser {
  public:
    explicit QANAppConfigResponseParser(const nlohmann::json& response);

    int64_t retCode() const { return retCode_; }
    const std::string& retMsg() const { return retMsg_; }
    const std::string& appID() const { return appID_; }

    // The group's "key_values" list, or an empty list.
    nlohmann::json allKeyValuePairsForPackage(const std::string& packageName) const;
    // The first entry of the group whose "key" equals `key`, its text "value" decoded as a JSON
    // object; nothing for an empty key, no entry, a value that is not text or not an object.
    std::optional<nlohmann::json> dictionaryValueForKey(const std::string& key,
                                                        const std::string& packageName) const;
    std::optional<nlohmann::json> configFileForPackage(const std::string& packageName) const;
    std::optional<nlohmann::json> appConfigJSONForPackage(const std::string& packageName) const;

    // JSON text to an object; nothing (and a console line) for text that is not an object.
    static std::optional<nlohmann::json> parseJsonString(const std::optional<std::string>& text);
    // JSON text to its value; nothing for nothing or text that is not JSON.
    static std::optional<nlohmann::json> parseArrayString(const std::optional<std::string>& text);

  private:
    int64_t retCode_ = 0;
    std::string retMsg_;
    std::string appID_;
    std::map<std::string, nlohmann::json> items_;
};
