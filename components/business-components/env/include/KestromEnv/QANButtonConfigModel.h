#pragma once
// One configurable button of an app window's chrome.
//
//   auto button = QANButtonConfigModel::modelWithKey(3, {{"title", "Back"}, {"type", 1}});
//   button.updateFromModel(fromBackend);          // only when the keys match
//   auto copies = QANButtonConfigModel::deepCopyButtonConfigs(buttons);

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "KestromBase/QANBaseModel.h"
#include "KestromEnv/QANNumber.h"

class QANButtonConfigModel : public QANBaseModel {
  public:
    std::optional<QANNumber> key;
    std::optional<std::string> title;
    std::optional<std::string> iconName;
    std::optional<std::string> alternateIconName;
    std::optional<QANNumber> type;
    std::optional<std::string> iconUrl;
    std::optional<std::string> alternateIconUrl;
    std::optional<std::string> detail;
    std::optional<std::string> detailUrl;
    std::optional<QANNumber> detailWidth;
    std::optional<std::string> keyEquivalent;
    std::optional<bool> needTemplate;

    QANButtonConfigModel() = default;
    // From a dictionary with camelCase members (not the backend's document form).
    QANButtonConfigModel(const QANNumber& key, const nlohmann::json& dictionary);
    static QANButtonConfigModel modelWithKey(const QANNumber& key,
                                             const nlohmann::json& dictionary);

    // Takes title, icon URLs, detail, template flag and a detail width above 0 from a button of
    // the same key; a button of another key changes nothing.
    void updateFromModel(const QANButtonConfigModel& other);
    static std::map<int64_t, QANButtonConfigModel> deepCopyButtonConfigs(
        const std::map<int64_t, QANButtonConfigModel>& buttons);
    std::string description() const;

  protected:
    void declareProperties(QANPropertyList& list) override;
};
