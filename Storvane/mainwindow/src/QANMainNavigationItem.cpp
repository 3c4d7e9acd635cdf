#include "StorvaneMainWindow/QANMainNavigationItem.h"

#include <array>
#include <initializer_list>

#include <QUrl>

namespace {

using Json = nlohmann::json;

constexpr std::array<const char*, 5> kPlainPages = {"discovery", "rank", "app", "mine",
                                                    "nvAppletCenter"};
constexpr std::array<const char*, 3> kPagesKeepingAll = {"placeholder", "searchResult", "about"};

template <size_t N>
bool isOneOf(const std::string& identifier, const std::array<const char*, N>& names) {
    for (const char* name : names) {
        if (identifier == name) return true;
    }
    return false;
}

void copyKeys(const Json& from, Json& to, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (auto it = from.find(key); it != from.end()) to[key] = *it;
    }
}

bool isNonEmptyString(const Json& extras, const char* key) {
    auto it = extras.find(key);
    return it != extras.end() && it->is_string() && !it->get<std::string>().empty();
}

bool isValidURL(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

}  // namespace

std::optional<QANMainNavigationItem> QANMainNavigationItem::itemForMainNavigationIdentifier(
    const std::string& identifier, const nlohmann::json& extra) {
    const Json extras = extra.is_object() ? extra : Json::object();
    QANMainNavigationItem item;
    if (identifier == "detail" || identifier.rfind("detail_", 0) == 0) {
        if (!isNonEmptyString(extras, "package_name")) return std::nullopt;
        item.identifier = "detail";
        copyKeys(extras, item.extras, {"package_name", "parentCateId"});
    } else if (identifier == "game") {
        item.identifier = identifier;
        copyKeys(extras, item.extras, {"allGamesOnlyMode"});
    } else if (identifier == "rankDetail") {
        item.identifier = identifier;
        copyKeys(extras, item.extras,
                 {"rank_type", "tag_id", "tag_type", "tag_name", "resource_pos"});
    } else if (identifier == "activity") {
        if (!isNonEmptyString(extras, "url") || !isValidURL(extras["url"].get<std::string>()))
            return std::nullopt;
        item.identifier = identifier;
        copyKeys(extras, item.extras, {"url"});
    } else if (isOneOf(identifier, kPagesKeepingAll)) {
        item.identifier = identifier;
        item.extras = extras;
    } else if (isOneOf(identifier, kPlainPages)) {
        item.identifier = identifier;
    } else {
        return std::nullopt;
    }
    copyKeys(extras, item.extras, {"source", "t0"});
    return item;
}
