#pragma once
// One announcement of the update popup, as the remote configuration gives it.
//
//   auto model = QANUpdatePopupModel::modelFromDictionary(config);   // none when unusable
//   if (model) show(*model);
//
// Values are strings unless said otherwise; a value of another type counts as missing.
// "items" is an array of maps ("iconUrl", "title", "subtitle"); other elements are skipped.
// A model needs a "popupId" and a "title" or at least one item.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct QANUpdatePopupItem {
    std::string iconUrl;
    std::string title;
    std::string subtitle;

    // None when `dictionary` is not a map.
    static std::optional<QANUpdatePopupItem> itemFromDictionary(const nlohmann::json& dictionary);
};

struct QANUpdatePopupModel {
    static constexpr const char* kUpgradeButtonText = "立即升级";
    static constexpr const char* kDefaultKnowButtonText = "我知道了";

    std::string popupId;
    std::string targetVersion;
    std::string iconUrl;  // http(s) URL or the name of an image in the bundle
    std::string title;
    std::string subtitle;
    std::vector<QANUpdatePopupItem> items;
    std::string upgradeButtonText = kUpgradeButtonText;
    std::string knowButtonText = kDefaultKnowButtonText;

    // None for anything but a map, or a map that gives no valid model.
    static std::optional<QANUpdatePopupModel> modelFromDictionary(const nlohmann::json& dictionary);
    bool isValid() const;

    // The value when it is a string.
    static std::optional<std::string> stringForKey(const char* key, const nlohmann::json& dict);
};
