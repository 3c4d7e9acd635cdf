#include "KestromBase/QANBaseModel.h"

#include <locale.h>
#include <optional>
#include <utility>
#include <wctype.h>

namespace {

// Unicode case facts come from the C library's UTF-8 locale, made once; without it only ASCII
// letters take part in the rule.
locale_t unicodeLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

// Upper-case (Lu) and title-case (Lt) letters: title-case ones map both ways.
bool isUpperOrTitleCase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    const locale_t locale = unicodeLocale();
    if (!locale) return false;
    const auto w = static_cast<wint_t>(c);
    return iswupper_l(w, locale) || (towlower_l(w, locale) != w && towupper_l(w, locale) != w);
}

char32_t lowerCase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    const locale_t locale = unicodeLocale();
    return locale ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale)) : c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code point of the UTF-8 sequence at `text[i]` and its length; a byte that starts no
// well-formed sequence is taken alone, as nothing to change.
std::pair<std::optional<char32_t>, std::size_t> decodeAt(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF0 && lead < 0xF5   ? 4
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 0;
    if (length == 0 || i + length > text.size()) return {std::nullopt, 1};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return {std::nullopt, 1};
        c = (c << 6) | (next & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {std::nullopt, 1};
    }
    return {c, length};
}

}  // namespace

// The rule walks UTF-16 code units: a character beyond the Basic Multilingual Plane is two
// surrogate units, neither of them a letter, so it is copied unchanged.
std::string QANBaseModel::snakeCaseKeyForPropertyName(std::string_view name) {
    std::string key;
    key.reserve(name.size() * 2);
    for (std::size_t i = 0; i < name.size();) {
        const auto [c, length] = decodeAt(name, i);
        if (c && *c <= 0xFFFF && isUpperOrTitleCase(*c)) {
            if (i != 0) key.push_back('_');
            appendUtf8(key, lowerCase(*c));
        } else {
            key.append(name.substr(i, length));
        }
        i += length;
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
