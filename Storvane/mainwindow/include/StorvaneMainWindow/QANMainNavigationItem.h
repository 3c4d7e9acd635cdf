#pragma once
// Which page the main window shows, with the parameters that page reads.
//
//   auto item = QANMainNavigationItem::itemForMainNavigationIdentifier(
//       "detail", {{"package_name", "com.example.game"}, {"source", "push"}});
//   if (item) mainViewController.loadNavigationItem(*item, true);
//
// Page identifiers: "discovery", "rank", "app", "game", "mine", "nvAppletCenter", "detail"
// (also any identifier beginning "detail_"), "activity", "placeholder", "searchResult",
// "about", "rankDetail". Each page keeps only the extras it reads, plus "source" and "t0":
// the detail page "package_name" (required, a non-empty string) and "parentCateId"; the game
// page "allGamesOnlyMode"; the rank detail page "rank_type", "tag_id", "tag_type", "tag_name"
// and "resource_pos"; the activity page "url" (required, a valid absolute URL); the search
// result, placeholder and about pages every extra.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct QANMainNavigationItem {
    std::string identifier;  // the page, "detail" for every "detail_..." identifier
    nlohmann::json extras = nlohmann::json::object();

    // Nothing for an empty or unknown identifier, or when a required extra is missing.
    // `extra` that is not an object counts as no extras.
    static std::optional<QANMainNavigationItem> itemForMainNavigationIdentifier(
        const std::string& identifier, const nlohmann::json& extra);

    bool operator==(const QANMainNavigationItem&) const = default;
};
