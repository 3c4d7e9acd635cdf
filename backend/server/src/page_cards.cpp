#include "page_cards.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "catalogue.h"

namespace qan_backend {

namespace {

using nlohmann::json;

enum class Pick { Any, Games, Software, MiniGames };

const std::set<std::string, std::less<>> kGameCards = {"GameBannerLeft",   "GameBannerRight",
                                                       "GameListFirst",    "GameListFirstFew",
                                                       "GameList",         "GameRank",
                                                       "NvGameRank",       "RecomTopicGame",
                                                       "RecomPickGame",    "RecomPickGameFilter",
                                                       "GameTopic1",       "GameTopic2",
                                                       "TopTopicGame",     "SearchHotGame",
                                                       "RecomContentGame", "HotGame",
                                                       "MustHaveGames1",   "MustHaveGames2"};
const std::set<std::string, std::less<>> kSoftwareCards = {"AppBanner",
                                                           "AppListFirst",
                                                           "AppList",
                                                           "PopularAppRank",
                                                           "RecomTopicSoftware",
                                                           "RecomPickSoftware",
                                                           "RecomPickSoftwareFilter",
                                                           "TopTopicSoftware",
                                                           "SearchHotApp"};

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool hasTag(const json& item, int64_t tag) {
    if (item.value("tag_id", json()) == tag) return true;
    const json tags = item.value("game_tag_id", json::array());
    return tags.is_array() && std::find(tags.begin(), tags.end(), json(tag)) != tags.end();
}

bool pickHolds(Pick pick, const CatalogueApp& app) {
    switch (pick) {
        case Pick::Games:
            return app.isGame;
        case Pick::Software:
            return !app.isGame;
        case Pick::MiniGames:
            return app.item.value("game_type", json()) == 2;
        case Pick::Any:
            return true;
    }
    return true;
}

// The filters of the body: package names, a keyword, a tag, a category, a library.
bool matches(const CatalogueApp& app, const PageQuery& query, bool byPackageName, bool byTag) {
    const auto& pkgNames = query.strings("pkgname");
    if (byPackageName && !pkgNames.empty() &&
        std::find(pkgNames.begin(), pkgNames.end(), app.pkgName) == pkgNames.end())
        return false;
    for (const std::string& keyword : query.strings("keyword")) {
        if (keyword.empty()) continue;
        const std::string needle = lowered(keyword);
        bool found = false;
        for (const char* key : {"name", "keyword", "pkg_name"}) {
            const json value = app.item.value(key, json());
            if (value.is_string() &&
                lowered(value.get<std::string>()).find(needle) != std::string::npos)
                found = true;
        }
        if (!found) return false;
    }
    if (const auto tag = query.firstInt("tag_id");
        byTag && tag && *tag != 0 && !hasTag(app.item, *tag))
        return false;
    if (const auto cate = query.firstInt("cate_id");
        cate && *cate != 0 && app.item.value("cate_id", json()) != *cate)
        return false;
    if (const auto library = query.firstInt("library_type");
        library && !pickHolds(*library == 1 ? Pick::Games : Pick::Software, app))
        return false;
    return true;
}

Pick rankPick(const PageQuery& query) {
    switch (query.firstInt("rank_type").value_or(0)) {
        case 1:
            return Pick::Software;
        case 2:
            return Pick::Games;
        case 3:
            return Pick::MiniGames;
        default:
            return Pick::Any;
    }
}

json itemsOf(const std::vector<const CatalogueApp*>& apps, const BackendContext& context) {
    json items = json::array();
    for (const CatalogueApp* app : apps)
        items.push_back(context.catalogue.itemJson(*app, context.baseUrl));
    return items;
}

// The card's apps after its preset ("skip", "take") and the command's paging; `total` is the
// number the card could show.
std::vector<const CatalogueApp*> page(std::vector<const CatalogueApp*> apps, const json& preset,
                                      const PageQuery& query, size_t& total) {
    const auto presetCount = [&](const char* key, size_t fallback) {
        const json value = preset.value(key, json());
        return value.is_number_unsigned() ? value.get<size_t>() : fallback;
    };
    const size_t skip = std::min(presetCount("skip", 0), apps.size());
    apps.erase(apps.begin(), apps.begin() + static_cast<std::ptrdiff_t>(skip));
    apps.resize(std::min(presetCount("take", apps.size()), apps.size()));
    total = apps.size();
    const PageQuery::Window window = query.window();
    const size_t begin = std::min(window.begin, apps.size());
    const size_t end = std::min(begin + window.count, apps.size());
    return {apps.begin() + static_cast<std::ptrdiff_t>(begin),
            apps.begin() + static_cast<std::ptrdiff_t>(end)};
}

json cardData(const std::string& cardId, const json& preset) {
    return {{"name", cardId}, {"title", preset.value("title", json(""))}};
}

json appListData(const std::string& cardId, std::vector<const CatalogueApp*> apps,
                 const PageQuery& query, const BackendContext& context) {
    const json& preset = context.catalogue.cardPreset(cardId);
    size_t total = 0;
    const auto shown = page(std::move(apps), preset, query, total);
    json data = cardData(cardId, preset);
    data["max_app_cnt"] = total;
    data["itemData"] = itemsOf(shown, context);
    return data;
}

std::vector<const CatalogueApp*> selectApps(const PageQuery& query, const BackendContext& context,
                                            Pick pick, bool byPackageName, bool byTag) {
    std::vector<const CatalogueApp*> apps;
    for (const CatalogueApp& app : context.catalogue.apps())
        if (pickHolds(pick, app) && matches(app, query, byPackageName, byTag)) apps.push_back(&app);
    return apps;
}

// The games' or the software's categories, or the rank tags on the rank page.
json selectorData(const std::string& cardId, const std::string& scene, const PageQuery& query,
                  const BackendContext& context) {
    json data = cardData(cardId, context.catalogue.cardPreset(cardId));
    if (scene == "rank_category") {
        json tags = context.catalogue.rankTags(query.firstInt("rank_type").value_or(0));
        data["title"] = "";
        data["itemData"] = std::move(tags);
        return data;
    }
    const bool games = scene == "game_client" || query.firstInt("library_type") == 1;
    const json& selector = context.catalogue.categorySelector(games);
    data["title"] = selector.value("title", json(""));
    data["itemData"] = selector.value("itemData", json::array());
    return data;
}

json detailData(const std::string& cardId, bool related, const PageQuery& query,
                const BackendContext& context) {
    const auto& pkgNames = query.strings("pkgname");
    const CatalogueApp* shown = pkgNames.empty() ? nullptr : context.catalogue.find(pkgNames[0]);
    std::vector<const CatalogueApp*> apps;
    if (!related && shown) apps.push_back(shown);
    if (related && shown) {
        for (const auto* app :
             selectApps(query, context, shown->isGame ? Pick::Games : Pick::Software, false, true))
            if (app != shown) apps.push_back(app);
    }
    json data = appListData(cardId, std::move(apps), query, context);
    if (related) {
        data["data"] = {{"title", data["title"]}};
        data["max_line"] = 1;
    }
    return data;
}

}  // namespace

std::vector<std::string> sceneCards(const std::string& scene) {
    if (scene == "detail_client") return {"DetailCard", "DetailRelated"};
    if (scene == "app_pro") return {"AppBanner", "CategorySelector", "AppListFirst"};
    if (scene == "game_client")
        return {"GameBannerLeft", "GameBannerRight", "CategorySelector", "GameListFirst"};
    if (scene == "rank_category") return {"CategorySelector", "CategoryList"};
    return {};
}

json pageComponent(const std::string& cardId, const std::string& scene, const PageQuery& query,
                   const BackendContext& context) {
    json data;
    if (cardId == "CategorySelector") {
        data = selectorData(cardId, scene, query, context);
    } else if (cardId == "MenuConfig") {
        data = cardData(cardId, context.catalogue.cardPreset(cardId));
        data["itemData"] = context.catalogue.menuEntries(context.baseUrl);
    } else if (cardId == "DetailCard" || cardId == "DetailRelated" ||
               cardId == "DetailRelatedGame") {
        data = detailData(cardId, cardId != "DetailCard", query, context);
    } else if (cardId == "CategoryList") {
        // A ranking lists every app of its kind; the tag names the ranking, not a filter.
        data = appListData(cardId, selectApps(query, context, rankPick(query), true, false), query,
                           context);
    } else {
        const Pick pick = kGameCards.contains(cardId)       ? Pick::Games
                          : kSoftwareCards.contains(cardId) ? Pick::Software
                                                            : Pick::Any;
        data = appListData(cardId, selectApps(query, context, pick, true, true), query, context);
    }
    return {{"card_id", cardId}, {"data", std::move(data)}, {"report_info", json::object()}};
}

}  // namespace qan_backend
