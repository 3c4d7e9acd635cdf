#include "StorvaneShell/QANUpdatePopupModel.h"

std::optional<std::string> QANUpdatePopupModel::stringForKey(const char* key,
                                                             const nlohmann::json& dict) {
    if (!dict.is_object()) return std::nullopt;
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<QANUpdatePopupItem> QANUpdatePopupItem::itemFromDictionary(
    const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) return std::nullopt;
    QANUpdatePopupItem item;
    item.iconUrl = QANUpdatePopupModel::stringForKey("iconUrl", dictionary).value_or("");
    item.title = QANUpdatePopupModel::stringForKey("title", dictionary).value_or("");
    item.subtitle = QANUpdatePopupModel::stringForKey("subtitle", dictionary).value_or("");
    return item;
}

std::optional<QANUpdatePopupModel> QANUpdatePopupModel::modelFromDictionary(
    const nlohmann::json& dictionary) {
    if (!dictionary.is_object() || dictionary.empty()) return std::nullopt;
    QANUpdatePopupModel model;
    model.popupId = stringForKey("popupId", dictionary).value_or("");
    model.targetVersion = stringForKey("targetVersion", dictionary).value_or("");
    model.iconUrl = stringForKey("iconUrl", dictionary).value_or("");
    model.title = stringForKey("title", dictionary).value_or("");
    model.subtitle = stringForKey("subtitle", dictionary).value_or("");
    const std::string know = stringForKey("knowButtonText", dictionary).value_or("");
    if (!know.empty()) model.knowButtonText = know;
    if (auto it = dictionary.find("items"); it != dictionary.end() && it->is_array()) {
        for (const nlohmann::json& element : *it) {
            if (auto item = QANUpdatePopupItem::itemFromDictionary(element))
                model.items.push_back(std::move(*item));
        }
    }
    if (!model.isValid()) return std::nullopt;
    return model;
}

bool QANUpdatePopupModel::isValid() const {
    return !popupId.empty() && (!title.empty() || !items.empty());
}
