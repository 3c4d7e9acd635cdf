#include "KestromBase/QANBaseModel.h"

namespace {

bool isUpperCaseLetter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

// Property names are C++ identifiers, so the letters that take part in the rule are ASCII;
// every other byte (digits, '_', UTF-8 sequences) is copied unchanged.
std::string QANBaseModel::snakeCaseKeyForPropertyName(std::string_view name) {
    std::string key;
    key.reserve(name.size() * 2);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (isUpperCaseLetter(c)) {
            if (i != 0) key.push_back('_');
            key.push_back(static_cast<char>(c - 'A' + 'a'));
        } else {
            key.push_back(c);
        }
    }
    return key;
}

QANPropertyList QANBaseModel::boundProperties() const {
    QANPropertyList list;
    // The list only reads the fields unless a caller writes through it (updateWithJSON, which
    // runs on a non-const object).
    const_cast<QANBaseModel*>(this)->declareProperties(list);
    return list;
}

QANPropertyKeyTable QANBaseModel::modelCustomPropertyMapper() const {
    QANPropertyKeyTable table;
    const QANPropertyList list = boundProperties();
    for (const auto& property : list.properties()) {
        std::string key = snakeCaseKeyForPropertyName(property.name);
        if (key.empty()) continue;
        if (key == property.name) {
            table[property.name] = {property.name};
        } else {
            table[property.name] = {std::move(key), property.name};
        }
    }
    for (auto& [name, keys] : qan_additionalCustomPropertyMapper()) {
        table[name] = std::move(keys);
    }
    return table;
}

bool QANBaseModel::updateWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return false;
    const QANPropertyKeyTable table = modelCustomPropertyMapper();
    const QANPropertyList list = boundProperties();
    for (const auto& property : list.properties()) {
        auto entry = table.find(property.name);
        if (entry == table.end()) continue;
        for (const std::string& key : entry->second) {
            auto member = object.find(key);
            if (member == object.end()) continue;
            property.read(*member);
            break;
        }
    }
    return true;
}

nlohmann::json QANBaseModel::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    const QANPropertyKeyTable table = modelCustomPropertyMapper();
    const QANPropertyList list = boundProperties();
    for (const auto& property : list.properties()) {
        auto entry = table.find(property.name);
        if (entry == table.end() || entry->second.empty()) continue;
        if (auto value = property.write()) object[entry->second.front()] = std::move(*value);
    }
    return object;
}

std::string QANBaseModel::toJSONString() const {
    return toJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json QANBaseModel::parseObject(std::string_view text) {
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}
