#include "KestromEnv/QANButtonConfigModel.h"

#include <cstdio>

#include "ModelProperties.h"

namespace {

std::optional<std::string> textMember(const nlohmann::json& dictionary, const char* key) {
    auto found = dictionary.find(key);
    if (found == dictionary.end() || found->is_null()) return std::nullopt;
    return describeJSONValue(*found);
}

QANNumber integerMember(const nlohmann::json& dictionary, const char* key) {
    auto found = dictionary.find(key);
    if (found == dictionary.end()) return QANNumber(int64_t{0});
    auto number = QANNumber::fromJSON(*found);
    return QANNumber(number ? number->integerValue() : int64_t{0});
}

const char* orNull(const std::optional<std::string>& text) {
    return text ? text->c_str() : "(null)";
}

}  // namespace

QANButtonConfigModel::QANButtonConfigModel(const QANNumber& key, const nlohmann::json& dictionary)
    : key(key) {
    const nlohmann::json& members = dictionary.is_object() ? dictionary : nlohmann::json::object();
    title = textMember(members, "title");
    iconName = textMember(members, "iconName");
    alternateIconName = textMember(members, "alternateIconName");
    iconUrl = textMember(members, "iconUrl");
    detail = textMember(members, "detail");
    type = integerMember(members, "type");
    detailWidth = integerMember(members, "detailWidth");
    auto equivalent = textMember(members, "keyEquivalent");
    if (equivalent && !equivalent->empty()) keyEquivalent = equivalent;
    auto flag = members.find("needTemplate");
    needTemplate = flag != members.end() && QANNumber::fromJSON(*flag).value_or(false).boolValue();
}

QANButtonConfigModel QANButtonConfigModel::modelWithKey(const QANNumber& key,
                                                        const nlohmann::json& dictionary) {
    return QANButtonConfigModel(key, dictionary);
}

void QANButtonConfigModel::updateFromModel(const QANButtonConfigModel& other) {
    if (!key || !other.key || !(*key == *other.key)) return;
    title = other.title;
    iconUrl = other.iconUrl;
    alternateIconUrl = other.alternateIconUrl;
    detail = other.detail;
    needTemplate = other.needTemplate;
    if (other.detailWidth && other.detailWidth->integerValue() > 0) detailWidth = other.detailWidth;
}

std::map<int64_t, QANButtonConfigModel> QANButtonConfigModel::deepCopyButtonConfigs(
    const std::map<int64_t, QANButtonConfigModel>& buttons) {
    // The records hold values only, so a copy shares nothing with the original.
    return buttons;
}

std::string QANButtonConfigModel::description() const {
    std::string keyText = key ? key->description() : "(null)";
    std::string typeText = type ? type->description() : "(null)";
    char text[1024];
    std::snprintf(text, sizeof text,
                  "<%s: %p, key=%s, title=%s, type=%s, iconUrl=%s, detail=%s, needTemplate=%d, "
                  "detailWidth=%d>",
                  "QANButtonConfigModel", static_cast<const void*>(this), keyText.c_str(),
                  orNull(title), typeText.c_str(), orNull(iconUrl), orNull(detail),
                  needTemplate.value_or(false) ? 1 : 0,
                  static_cast<int>(detailWidth ? detailWidth->integerValue() : 0));
    return text;
}

void QANButtonConfigModel::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(key);
    QAN_PROPERTY(title);
    QAN_PROPERTY(iconName);
    QAN_PROPERTY(alternateIconName);
    QAN_PROPERTY(type);
    QAN_PROPERTY(iconUrl);
    QAN_PROPERTY(alternateIconUrl);
    QAN_PROPERTY(detail);
    QAN_PROPERTY(detailUrl);
    QAN_PROPERTY(detailWidth);
    QAN_PROPERTY(keyEquivalent);
    QAN_PROPERTY(needTemplate);
}
